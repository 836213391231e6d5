#pragma once

#include <QString>
#include <QtGlobal>

namespace skyvane::rotation {

// The interval text as a number: spaces and tabs are ignored wherever they stand, and the
// longest leading decimal number (sign, digits, point and digits, exponent) gives the value.
// Text that does not begin with a number gives 0.
double intervalValue(const QString& text);

// One tick of the minute counter. Returns true when the update is due, and then the counter is
// back at 0. The counter wraps to 0 instead of passing the largest value it can hold; that
// tick is never due.
bool countTick(qint16& tickcount, const QString& intervalText);

} // namespace skyvane::rotation
