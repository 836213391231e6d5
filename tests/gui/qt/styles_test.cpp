// Every text of the windows shows whole and readable in the Qt style the test runs under
// (QT_STYLE_OVERRIDE; CTest runs these under each Qt 6 style Debian ships). Drawn and measured
// as a person would see it: the pixels of the box, the colours of the list.
#include "drawn.h"
#include "gui/qt/form2_window.h"
#include "gui/qt/form3_window.h"
#include "qt_driver.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace skyvane;
using test::entryContrast;
using test::QtDriver;
using test::skipUnlessTheStyleAskedFor;

namespace {

// The rows of IMAGE in which any pixel differs from the same pixel of WITHOUT.
std::pair<int, int> inkRows(const QImage& image, const QImage& without)
{
    int top = image.height();
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != without.pixel(x, y)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return {top, bottom};
}

TEST(Styles, TextBoxesShowTheirTextWhole)
{
    skipUnlessTheStyleAskedFor();
    QtDriver copy(QtDriver::Role::Settings, "t\r\n10\r\n");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&copy.window));
    copy.list()->setFocus();                        // no cursor in the boxes
    const QString sample = QStringLiteral("Ájy_|"); // short enough for Text3
    for (const char* name : {"Text1", "Text3"}) {
        QLineEdit* box = copy.text(name);
        box->setText(QString());
        const QImage empty = box->grab().toImage();
        box->setText(sample);
        const QImage shown = box->grab().toImage();
        const auto [top, bottom] = inkRows(shown, empty);
        ASSERT_GE(bottom, top) << name << " shows no text";

        // The same text drawn alone, with room all round.
        const QFontMetrics metrics(box->font());
        QImage alone(metrics.horizontalAdvance(sample) + 20, metrics.height() * 3,
                     QImage::Format_ARGB32);
        alone.fill(Qt::white);
        const QImage blank = alone.copy();
        {
            QPainter painter(&alone);
            painter.setFont(box->font());
            painter.setPen(Qt::black);
            painter.drawText(10, metrics.height() + metrics.ascent(), sample);
        }
        const auto [aloneTop, aloneBottom] = inkRows(alone, blank);
        EXPECT_EQ(bottom - top, aloneBottom - aloneTop)
            << name << " cuts its text: " << bottom - top + 1 << " rows of ink where the text has "
            << aloneBottom - aloneTop + 1;
        EXPECT_GT(top, 0) << name << "'s text touches its top edge";
        EXPECT_LT(bottom, box->height() - 1) << name << "'s text touches its bottom edge";
    }
}

// The selected entry is drawn in the style's colours of a selection.
TEST(Styles, EveryEntryThatIsNotSelectedReadsWhetherOrNotTheListHasTheFocus)
{
    skipUnlessTheStyleAskedFor();
    QtDriver copy(QtDriver::Role::Settings,
                  "t\r\n10\r\n/p/sunset.bmp\r\n/p/night.bmp\r\n/p/dawn.bmp\r\n");
    copy.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&copy.window));
    QListView* list = copy.list();
    for (bool focused : {false, true}) {
        if (focused)
            list->setFocus();
        else
            copy.text("Text3")->setFocus();
        QCoreApplication::processEvents();
        for (int row : {1, 2})
            EXPECT_GE(entryContrast(list, row), 4.5)
                << "entry " << row << (focused ? " of the focused list" : " of the list");
    }
}

// A button's caption fits inside what its style leaves for it.
void expectCaptionsFit(QWidget& window)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        if (!button->isVisible())
            continue;
        QStyleOptionButton option;
        option.initFrom(button);
        option.rect = button->rect();
        option.text = button->text();
        const QRect room =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        const QFontMetrics metrics(button->font());
        const QString shown = QString(button->text()).remove(QLatin1Char('&'));
        EXPECT_LE(metrics.horizontalAdvance(shown), room.width())
            << button->objectName().toStdString() << ": " << shown.toStdString();
        EXPECT_LE(metrics.height(), room.height())
            << button->objectName().toStdString() << ": " << shown.toStdString();
    }
}

TEST(Styles, EveryButtonShowsItsCaptionWhole)
{
    skipUnlessTheStyleAskedFor();
    QtDriver copy(QtDriver::Role::Settings, "t\r\n10\r\n");
    expectCaptionsFit(copy.window);
    gui::qt::Form2Window about;
    expectCaptionsFit(about);
    gui::qt::Form3Window help;
    expectCaptionsFit(help);
}

} // namespace
