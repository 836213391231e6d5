#include "core/interval.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace skyvane::core {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

double intervalValue(std::string_view text)
{
    std::string compact;
    compact.reserve(text.size());
    for (const char c : text) {
        if (c != ' ' && c != '\t')
            compact += c;
    }
    const char* first = compact.data();
    const char* const last = first + compact.size();
    // A number begins with a digit, or a point and a digit, after one sign at most. from_chars
    // takes no plus sign, and it would take "inf" and "nan", which are no numbers here.
    const bool negative = first != last && *first == '-';
    if (first != last && (*first == '+' || *first == '-'))
        ++first;
    const bool number =
        first != last &&
        (isDigit(*first) || (*first == '.' && first + 1 != last && isDigit(first[1])));
    if (!number)
        return 0.0;
    double value = 0;
    // The longest leading number, whatever the locale calls a decimal point.
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        // Too small or too large for a double: the sign of the exponent tells which.
        const std::string_view taken(first, static_cast<std::size_t>(end - first));
        const std::size_t e = taken.find_first_of("eE");
        if (e != std::string_view::npos && e + 1 < taken.size() && taken[e + 1] == '-')
            return 0.0;
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();
    }
    return negative ? -value : value;
}

bool countTick(std::int16_t& tickcount, std::string_view intervalText)
{
    if (tickcount == std::numeric_limits<std::int16_t>::max()) {
        // Back to 0 instead of overflowing. No interval is ever due at 0 ticks, or texts that
        // read as 0 ("", "abc", "0") would update once every 32768 minutes.
        tickcount = 0;
        return false;
    }
    ++tickcount;
    if (static_cast<double>(tickcount) != intervalValue(intervalText))
        return false;
    tickcount = 0;
    return true;
}

} // namespace skyvane::core
