#pragma once

#include <cstdint>
#include <string_view>

namespace skyvane::core {

// The interval text as a number: spaces and tabs are ignored wherever they stand, and the
// longest leading decimal number (sign, digits, point and digits, exponent) gives the value.
// Text that does not begin with a number gives 0.
double intervalValue(std::string_view text);

// One tick of the minute counter. Returns true when the update is due, and then the counter is
// back at 0. The counter wraps to 0 instead of passing the largest value it can hold; that
// tick is never due.
bool countTick(std::int16_t& tickcount, std::string_view intervalText);

} // namespace skyvane::core
