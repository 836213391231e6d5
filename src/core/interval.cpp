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

// Takes the digits at pos into number; returns how many there were.
std::size_t takeDigits(const std::string& text, std::size_t& pos, std::string& number)
{
    const std::size_t start = pos;
    while (pos < text.size() && isDigit(text[pos]))
        number += text[pos++];
    return pos - start;
}

// The value of a well-formed decimal number, whatever the locale says a decimal point is.
double decimalValue(const std::string& number)
{
    double value = 0;
    const char* first = number.data();
    const char* last = first + number.size();
    if (*first == '+')
        ++first; // from_chars takes a minus sign only
    const auto [end, error] = std::from_chars(first, last, value);
    if (error == std::errc())
        return value;
    // Out of range: the sign and the magnitude are still clear.
    if (number.find("e-") != std::string::npos)
        return 0.0;
    const double huge = std::numeric_limits<double>::infinity();
    return number[0] == '-' ? -huge : huge;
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

    std::string number;
    std::size_t pos = 0;
    if (pos < compact.size() && (compact[pos] == '+' || compact[pos] == '-'))
        number += compact[pos++];
    std::size_t digits = takeDigits(compact, pos, number);
    if (pos < compact.size() && compact[pos] == '.') {
        std::string fraction(".");
        std::size_t fractionPos = pos + 1;
        const std::size_t fractionDigits = takeDigits(compact, fractionPos, fraction);
        if (fractionDigits > 0 || digits > 0) {
            number += fraction;
            pos = fractionPos;
            digits += fractionDigits;
        }
    }
    if (digits == 0)
        return 0.0;
    if (pos < compact.size() && (compact[pos] == 'e' || compact[pos] == 'E')) {
        std::string exponent("e");
        std::size_t exponentPos = pos + 1;
        if (exponentPos < compact.size() &&
            (compact[exponentPos] == '+' || compact[exponentPos] == '-'))
            exponent += compact[exponentPos++];
        if (takeDigits(compact, exponentPos, exponent) > 0)
            number += exponent;
    }
    return decimalValue(number);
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
