#include "rotation/interval.h"

#include <QByteArray>

#include <limits>

namespace skyvane::rotation {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Takes the digits at pos into number; returns how many there were.
qsizetype takeDigits(const QByteArray& text, qsizetype& pos, QByteArray& number)
{
    const qsizetype start = pos;
    while (pos < text.size() && isDigit(text.at(pos)))
        number.append(text.at(pos++));
    return pos - start;
}

} // namespace

double intervalValue(const QString& text)
{
    QByteArray compact;
    compact.reserve(text.size());
    for (const QChar c : text) {
        if (c == u' ' || c == u'\t')
            continue;
        // Anything outside ASCII ends a number anyway; '?' keeps the position without meaning.
        compact.append(c.unicode() < 0x80 ? static_cast<char>(c.unicode()) : '?');
    }

    QByteArray number;
    qsizetype pos = 0;
    if (pos < compact.size() && (compact.at(pos) == '+' || compact.at(pos) == '-'))
        number.append(compact.at(pos++));
    qsizetype digits = takeDigits(compact, pos, number);
    if (pos < compact.size() && compact.at(pos) == '.') {
        QByteArray fraction(".");
        qsizetype fractionPos = pos + 1;
        const qsizetype fractionDigits = takeDigits(compact, fractionPos, fraction);
        if (fractionDigits > 0 || digits > 0) {
            number.append(fraction);
            pos = fractionPos;
            digits += fractionDigits;
        }
    }
    if (digits == 0)
        return 0.0;
    if (pos < compact.size() && (compact.at(pos) == 'e' || compact.at(pos) == 'E')) {
        QByteArray exponent("e");
        qsizetype exponentPos = pos + 1;
        if (exponentPos < compact.size() &&
            (compact.at(exponentPos) == '+' || compact.at(exponentPos) == '-'))
            exponent.append(compact.at(exponentPos++));
        if (takeDigits(compact, exponentPos, exponent) > 0)
            number.append(exponent);
    }
    bool ok = false;
    const double value = number.toDouble(&ok); // locale-independent, unlike strtod
    if (ok)
        return value;
    // Out of range: toDouble gives up, but the sign and magnitude are still clear.
    const double huge = std::numeric_limits<double>::infinity();
    const bool negativeExponent = number.contains("e-");
    if (negativeExponent)
        return 0.0;
    return number.startsWith('-') ? -huge : huge;
}

bool countTick(qint16& tickcount, const QString& intervalText)
{
    if (tickcount == std::numeric_limits<qint16>::max()) {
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

} // namespace skyvane::rotation
