// Canaries: each runs the stock Qt path that a work-around of the program stands in for, and
// asserts that stock Qt still gets it wrong. A canary that fails says that Qt no longer needs
// the work-around, which can go then (with its canary).
#include "qt_driver.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProcess>
#include <QStyleFactory>
#include <QStyledItemDelegate>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

using namespace skyvane;
using test::QtDriver;

namespace {

// The probe's answer, or nothing when it gives none within the time (it is ended then).
std::optional<QString> askStockQt(const QString& question, int waitMs)
{
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(STOCK_QT_PROBE), {question});
    EXPECT_TRUE(probe.waitForStarted()) << STOCK_QT_PROBE;
    if (!probe.waitForFinished(waitMs)) {
        probe.kill();
        probe.waitForFinished();
        return std::nullopt;
    }
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
}

// gui/qt/accessible_text.cpp: Qt's own text interface of a QLineEdit loops for ever when asked
// for the word at the end of a text. A right answer comes at once; ten seconds is for a loaded
// machine and a sanitizer build.
TEST(StockQt, LineEditTextInterfaceStillLoopsAtTheEndOfAText)
{
    // The same interface answers inside the text: the probe itself works.
    const std::optional<QString> inside = askStockQt(QStringLiteral("word-inside"), 10000);
    ASSERT_TRUE(inside) << "stock Qt gave no word inside the text either";
    ASSERT_EQ(inside->section(QLatin1Char(' '), 2), QStringLiteral("fall_day1"));
    const std::optional<QString> answer = askStockQt(QStringLiteral("word-at-end"), 10000);
    EXPECT_FALSE(answer) << "stock Qt answers the word at the end of a text now (\""
                         << answer->toStdString()
                         << "\"): the program's own text interface (gui/qt/accessible_text.cpp) "
                            "may go, once it also reports attribute runs right";
}

// gui/qt/accessible_text.cpp: Qt's own text interface of a QLineEdit reports the attribute
// run at an offset as one of no length, from which Orca reads "10" as "1".
TEST(StockQt, LineEditTextInterfaceStillReportsRunsOfNoLength)
{
    const std::optional<QString> answer = askStockQt(QStringLiteral("attributes"), 10000);
    ASSERT_TRUE(answer) << "no answer from stock Qt about attribute runs";
    EXPECT_EQ(*answer, QStringLiteral("1 1"))
        << "stock Qt reports the run at offset 1 of \"10\" as " << answer->toStdString()
        << " now: the program's own text interface (gui/qt/accessible_text.cpp) may go, once "
           "stock Qt also answers the word at the end of a text";
}

// gui/qt/readable_entries.cpp: a stock item view hands its delegate the entries of a list that
// lacks the focus without State_Active, though its window is the active one, so that a style
// draws them in its inactive colours (too faint in Adwaita's dark one).
TEST(StockQt, ItemViewStillDrawsAListWithoutTheFocusAsInactive)
{
    class Recorder final : public QStyledItemDelegate {
    public:
        using QStyledItemDelegate::QStyledItemDelegate;
        void paint(QPainter* painter, const QStyleOptionViewItem& option,
                   const QModelIndex& index) const override
        {
            painted = true;
            active = (option.state & QStyle::State_Active) != 0;
            QStyledItemDelegate::paint(painter, option, index);
        }
        mutable bool painted = false;
        mutable bool active = false;
    };
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* list = new QListWidget;
    auto* box = new QLineEdit;
    layout->addWidget(list);
    layout->addWidget(box);
    list->addItem(QStringLiteral("/p/sunset.bmp"));
    auto* recorder = new Recorder(list);
    list->setItemDelegate(recorder);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // With the focus, the window counts as active: the entries are drawn so.
    list->setFocus();
    QCoreApplication::processEvents();
    list->viewport()->grab();
    ASSERT_TRUE(recorder->painted) << "the list drew no entry";
    ASSERT_TRUE(recorder->active) << "the window does not count as active here";
    recorder->painted = false;
    box->setFocus();
    QCoreApplication::processEvents();
    ASSERT_FALSE(list->hasFocus());
    list->viewport()->grab();
    ASSERT_TRUE(recorder->painted) << "the list drew no entry";
    EXPECT_FALSE(recorder->active)
        << "stock Qt draws the entries of a list without the focus as active now: "
           "keepEntriesReadable (gui/qt/readable_entries.cpp) may go";
}

// gui/qt/whole_text_box.cpp: in the Adwaita style, a stock text box of the drawn height keeps
// too much room inside its frame for the program's text, and cuts its descenders.
TEST(StockQt, AdwaitaStillCutsTheTextOfABoxOfTheDrawnHeight)
{
    std::unique_ptr<QStyle> adwaita(QStyleFactory::create(QStringLiteral("Adwaita")));
    if (!adwaita)
        GTEST_SKIP() << "the Adwaita style is not installed (adwaita-qt6)";
    QtDriver copy(QtDriver::Role::Settings, "t\r\n10\r\n");
    const QLineEdit* drawn = copy.text("Text1");
    QLineEdit box;
    box.setStyle(adwaita.get());
    box.setFont(drawn->font());
    box.setFixedSize(drawn->size());
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    const QString sample = QStringLiteral("Ájy_|");
    const QImage empty = box.grab().toImage();
    box.setText(sample);
    const QImage shown = box.grab().toImage();
    int top = shown.height();
    int bottom = -1;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != empty.pixel(x, y)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(bottom, top) << "the stock box shows no text";
    // The same text drawn alone, with room all round.
    const QFontMetrics metrics(box.font());
    QImage alone(metrics.horizontalAdvance(sample) + 20, metrics.height() * 3,
                 QImage::Format_ARGB32);
    alone.fill(Qt::white);
    {
        QPainter painter(&alone);
        painter.setFont(box.font());
        painter.setPen(Qt::black);
        painter.drawText(10, metrics.height() + metrics.ascent(), sample);
    }
    int aloneTop = alone.height();
    int aloneBottom = -1;
    for (int y = 0; y < alone.height(); ++y)
        for (int x = 0; x < alone.width(); ++x)
            if (alone.pixel(x, y) != qRgb(255, 255, 255)) {
                aloneTop = std::min(aloneTop, y);
                aloneBottom = std::max(aloneBottom, y);
            }
    EXPECT_LT(bottom - top, aloneBottom - aloneTop)
        << "Adwaita shows the whole text in a stock box " << box.height()
        << " pixels tall now: keepTextWhole (gui/qt/whole_text_box.cpp) may go";
}

} // namespace
