#pragma once

// The windows are drawn in twips, 1440 to the inch. A front-end lays them out in pixels at its
// screen's dpi; Qt's device-independent pixels are those of a 96 dpi screen.
namespace skyvane::core {

inline constexpr int twipsPerInch = 1440;
inline constexpr int standardDpi = 96;

// twips in pixels at dpi, to the nearest pixel, halves away from zero (as Windows' MulDiv).
constexpr int pixels(int twips, int dpi = standardDpi)
{
    const long long scaled = static_cast<long long>(twips) * dpi;
    const long long half = twipsPerInch / 2;
    return static_cast<int>((scaled >= 0 ? scaled + half : scaled - half) / twipsPerInch);
}

} // namespace skyvane::core
