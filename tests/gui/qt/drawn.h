#pragma once

// What a person sees of the windows in the style the test runs under (QT_STYLE_OVERRIDE).

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QStyle>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace skyvane::test {

// Where a style that is not installed was asked for, Qt falls back to its own, and what is
// checked is not what was meant.
inline void skipUnlessTheStyleAskedFor()
{
    const QString asked = qEnvironmentVariable("QT_STYLE_OVERRIDE");
    if (!asked.isEmpty() && QApplication::style()->name().compare(asked, Qt::CaseInsensitive) != 0)
        GTEST_SKIP() << "the style " << asked.toStdString() << " is not installed";
}

// The contrast of two colours as WCAG reckons it: 4.5 and more reads as normal text should.
inline double contrast(QRgb a, QRgb b)
{
    const auto luminance = [](QRgb c) {
        const auto channel = [](int v) {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The strongest contrast between the text of an entry and the entry's background: the darkest
// or brightest pixel of its text against the pixel at the entry's far end, where no text is. An
// entry's icon is the first run of drawn columns, left of a gap before the text.
inline double entryContrast(QAbstractItemView* view, const QModelIndex& index)
{
    const QImage drawn = view->viewport()->grab().toImage();
    const QRect entry = view->visualRect(index) & QRect(QPoint(), drawn.size());
    const QRgb background = drawn.pixel(entry.right() - 2, entry.center().y());
    const auto inked = [&](int x) {
        for (int y = entry.top(); y <= entry.bottom(); ++y)
            if (contrast(drawn.pixel(x, y), background) > 1.5)
                return true;
        return false;
    };
    int x = entry.left();
    if (!index.data(Qt::DecorationRole).isNull()) {
        while (x < entry.right() && !inked(x))
            ++x;
        while (x < entry.right() && inked(x))
            ++x;
    }
    double best = 1;
    for (; x < entry.right() - 4; ++x)
        for (int y = entry.top(); y <= entry.bottom(); ++y)
            best = std::max(best, contrast(drawn.pixel(x, y), background));
    return best;
}

inline double entryContrast(QAbstractItemView* view, int row)
{
    return entryContrast(view, view->model()->index(row, 0));
}

} // namespace skyvane::test
