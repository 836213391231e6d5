#pragma once

#include <cmath>

namespace skyvane::gui::qt {

// Window layouts are drawn in twips, 1440 to the inch: 15 make one pixel at 96 dpi.
inline int twips(int value)
{
    return static_cast<int>(std::lround(value / 15.0));
}

} // namespace skyvane::gui::qt
