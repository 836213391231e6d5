// libFuzzer target for the interval conversion: any bytes convert, to the value that a reader
// written another way gives (the longest leading decimal number found by its pattern, read by
// strtod), never to NaN, and blanks anywhere make no difference.
#include "core/interval.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool digit(char c)
{
    return c >= '0' && c <= '9';
}

// [+-]? (digits (. digits?)? | . digits) ([eE] [+-]? digits)?, as long as it goes.
double reference(const std::string& text)
{
    std::string compact;
    for (const char c : text)
        if (c != ' ' && c != '\t')
            compact += c;
    std::size_t at = 0;
    if (at < compact.size() && (compact[at] == '+' || compact[at] == '-'))
        ++at;
    const std::size_t whole = at;
    while (at < compact.size() && digit(compact[at]))
        ++at;
    bool any = at > whole;
    if (at < compact.size() && compact[at] == '.') {
        std::size_t fraction = at + 1;
        while (fraction < compact.size() && digit(compact[fraction]))
            ++fraction;
        if (any || fraction > at + 1) {
            any = true;
            at = fraction;
        }
    }
    if (!any)
        return 0.0;
    if (at < compact.size() && (compact[at] == 'e' || compact[at] == 'E')) {
        std::size_t exponent = at + 1;
        if (exponent < compact.size() && (compact[exponent] == '+' || compact[exponent] == '-'))
            ++exponent;
        const std::size_t digits = exponent;
        while (exponent < compact.size() && digit(compact[exponent]))
            ++exponent;
        if (exponent > digits)
            at = exponent;
    }
    // Out of range, strtod gives infinity, or the nearest subnormal number or 0, as wanted.
    return std::strtod(compact.substr(0, at).c_str(), nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const double value = skyvane::core::intervalValue(text);
    if (std::isnan(value) || value != reference(text))
        std::abort();
    std::string compact = text;
    compact.erase(std::remove_if(compact.begin(), compact.end(),
                                 [](char c) { return c == ' ' || c == '\t'; }),
                  compact.end());
    if (skyvane::core::intervalValue(compact) != value)
        std::abort();
    return 0;
}
