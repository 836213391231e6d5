// libFuzzer target for the interval conversion: any bytes convert, never to NaN, and blanks
// anywhere make no difference.
#include "core/interval.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const double value = skyvane::core::intervalValue(text);
    if (std::isnan(value))
        std::abort();
    std::string compact = text;
    compact.erase(std::remove_if(compact.begin(), compact.end(),
                                 [](char c) { return c == ' ' || c == '\t'; }),
                  compact.end());
    if (skyvane::core::intervalValue(compact) != value)
        std::abort();
    return 0;
}
