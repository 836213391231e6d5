#include "core/interval.h"

#include <algorithm>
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

// The power of ten of the first digit that is not 0 in a decimal number without its sign
// ("123" gives 2, "0.05" -2, "5e-3" -3; zeros alone -1). The exponent is taken as far as a
// double could ever need, and no further.
long long tenToThePowerOfLeadingDigit(std::string_view number)
{
    std::size_t at = 0;
    while (at < number.size() && number[at] == '0')
        ++at;
    long long whole = 0;
    for (; at < number.size() && isDigit(number[at]); ++at)
        ++whole;
    long long power = whole - 1;
    if (whole == 0 && at < number.size() && number[at] == '.') {
        long long zeros = 0;
        for (++at; at < number.size() && number[at] == '0'; ++at)
            ++zeros;
        if (at == number.size() || !isDigit(number[at]))
            return -1;
        power = -(zeros + 1);
    }
    while (at < number.size() && (isDigit(number[at]) || number[at] == '.'))
        ++at;
    if (at < number.size() && (number[at] == 'e' || number[at] == 'E')) {
        ++at;
        const bool down = at < number.size() && number[at] == '-';
        if (at < number.size() && (number[at] == '-' || number[at] == '+'))
            ++at;
        long long exponent = 0;
        for (; at < number.size() && isDigit(number[at]); ++at)
            exponent = std::min(exponent * 10 + (number[at] - '0'), 1000000LL);
        power += down ? -exponent : exponent;
    }
    return power;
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
        // Too small or too large for a double, which the place of its first digit that is not
        // 0 tells, exponent and all (a mantissa of 400 digits is too large with an exponent of
        // -5 as well).
        if (tenToThePowerOfLeadingDigit({first, static_cast<std::size_t>(end - first)}) < 0)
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
