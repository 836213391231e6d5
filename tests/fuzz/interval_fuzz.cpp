// libFuzzer target for the interval conversion: any text converts, never to NaN, and blanks
// anywhere make no difference.
#include "rotation/interval.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const double value = skyvane::rotation::intervalValue(text);
    if (std::isnan(value))
        std::abort();
    QString compact = text;
    compact.remove(QLatin1Char(' ')).remove(QLatin1Char('\t'));
    if (skyvane::rotation::intervalValue(compact) != value)
        std::abort();
    return 0;
}
