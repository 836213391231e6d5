#include "gui/qt/form2_window.h"
#include "gui/qt/form3_window.h"
#include "qt_driver.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <climits>
#include <functional>

using namespace skyvane;

namespace {

class HelpAndAbout : public ::testing::Test, public test::QtDriver {
protected:
    // No target: Update Now would say so, which shows whether a click landed.
    HelpAndAbout() : QtDriver(Role::Settings, "\r\n10\r\n") {}

    void SetUp() override { ASSERT_TRUE(QTest::qWaitForWindowExposed(form())); }

    QWidget* form() { return &window; }

    QPushButton* button(QWidget* window, const char* name)
    {
        return window->findChild<QPushButton*>(name);
    }

    // Modal blocking applies to input that arrives from the window system, not to events sent
    // to a widget directly, so the click goes to the window at the button's place.
    void clickAsTheWindowSystemWould(const char* name)
    {
        QPushButton* target = button(form(), name);
        const QPoint at = target->mapTo(form(), target->rect().center());
        QTest::mouseClick(form()->windowHandle(), Qt::LeftButton, {}, at);
    }

    // Clicks a Form1 button, and while the window it opens is up, runs `whileOpen` on it.
    // Returns false when no modal window came up.
    bool openAndRun(const char* name, const std::function<void(QDialog*)>& whileOpen)
    {
        bool opened = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            opened = true;
            whileOpen(dialog);
            if (dialog->isVisible())
                dialog->reject(); // keeps a failing check from leaving the loop running
        });
        button(form(), name)->click();
        return opened;
    }
};

TEST_F(HelpAndAbout, HelpAlwaysOpensOnWelcomeAndThanksClosesIt)
{
    for (int showing = 0; showing < 2; ++showing) {
        SCOPED_TRACE(showing == 0 ? "first showing" : "after leaving another tab open");
        ASSERT_TRUE(openAndRun("Command8", [&](QDialog* help) {
            EXPECT_EQ(help->windowTitle(), "Help");
            auto* tabs = help->findChild<QTabWidget*>("SSTab1");
            ASSERT_NE(tabs, nullptr);
            ASSERT_EQ(tabs->count(), 3);
            EXPECT_EQ(tabs->tabText(0), "Welcome");
            EXPECT_EQ(tabs->tabText(1), "How to...");
            EXPECT_EQ(tabs->tabText(2), "How to continued...");
            EXPECT_EQ(tabs->currentIndex(), 0);
            tabs->setCurrentIndex(2);
            QTest::mouseClick(button(help, "Command1"), Qt::LeftButton);
            EXPECT_FALSE(help->isVisible()) << "\"&Thanks\" leaves the window open";
        }));
    }
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(HelpAndAbout, AboutShowsItsCaptionAndOkClosesIt)
{
    ASSERT_TRUE(openAndRun("Command7", [&](QDialog* about) {
        EXPECT_EQ(about->windowTitle(), "About Inkvane");
        EXPECT_EQ(button(about, "Command1")->text(), "&OK");
        EXPECT_EQ(about->minimumSize(), about->maximumSize());
        QTest::mouseClick(button(about, "Command1"), Qt::LeftButton);
        EXPECT_FALSE(about->isVisible()) << "\"&OK\" leaves the window open";
    }));
}

TEST_F(HelpAndAbout, SettingsWindowTakesNoClicksWhileEitherIsOpen)
{
    for (const char* opener : {"Command8", "Command7"}) {
        SCOPED_TRACE(opener);
        ASSERT_TRUE(openAndRun(opener, [&](QDialog*) {
            clickAsTheWindowSystemWould("Command6");
            clickAsTheWindowSystemWould("Command3");
        }));
        EXPECT_TRUE(dialogs.messages.isEmpty());
        EXPECT_EQ(dialogs.ends, 0);
    }
    // The same click lands once the window is closed.
    clickAsTheWindowSystemWould("Command6");
    EXPECT_EQ(dialogs.messages.size(), 1);
}

// Every label's text, wrapped as the label wraps it, fits inside the label's box.
void expectAllLabelsFit(QWidget& window)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QList<QLabel*> labels = window.findChildren<QLabel*>();
    ASSERT_FALSE(labels.isEmpty());
    for (QLabel* label : labels) {
        label->ensurePolished();
        const QFontMetrics metrics(label->font());
        const QRect needed =
            metrics.boundingRect(QRect(0, 0, label->width(), INT_MAX),
                                 int(label->alignment()) | Qt::TextWordWrap, label->text());
        EXPECT_LE(needed.height(), label->height())
            << label->objectName().toStdString() << ": " << label->text().toStdString();
        EXPECT_LE(needed.width(), label->width())
            << label->objectName().toStdString() << ": " << label->text().toStdString();
    }
}

TEST(WindowText, FitsInsideEveryLabel)
{
    test::QtDriver settingsCopy(test::QtDriver::Role::Settings);
    expectAllLabelsFit(settingsCopy.window);
    gui::qt::Form2Window about;
    expectAllLabelsFit(about);
    gui::qt::Form3Window help;
    expectAllLabelsFit(help);
}

TEST(HelpWindow, NeverShrinksBelowItsDrawingAndGivesWhatItGainsToTheTabs)
{
    gui::qt::Form3Window help;
    help.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&help));
    const QSize drawn = help.size();
    auto* tabs = help.findChild<QTabWidget*>("SSTab1");
    auto* thanks = help.findChild<QPushButton*>("Command1");
    const QRect tabsDrawn = tabs->geometry();
    const QRect thanksDrawn = thanks->geometry();

    EXPECT_EQ(help.minimumSize(), drawn);
    help.resize(drawn - QSize(60, 40));
    QCoreApplication::processEvents();
    EXPECT_EQ(help.size(), drawn);

    const QSize gain(200, 120);
    help.resize(drawn + gain);
    QCoreApplication::processEvents();
    EXPECT_EQ(tabs->geometry(), tabsDrawn.adjusted(0, 0, gain.width(), gain.height()));
    EXPECT_EQ(thanks->geometry(), thanksDrawn.translated(gain.width(), gain.height()));
}

// Each tab's frame sits where it is drawn in the tabbed container, whole, below the tab row;
// below a style's tab row that is taller than drawn, it moves down as far as it must.
TEST(HelpWindow, EachTabsFrameSitsWhereDrawn)
{
    gui::qt::Form3Window help;
    help.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&help));
    auto* tabs = help.findChild<QTabWidget*>("SSTab1");
    ASSERT_NE(tabs, nullptr);
    for (int tab = 0; tab < tabs->count(); ++tab) {
        tabs->setCurrentIndex(tab);
        QCoreApplication::processEvents();
        auto* frame = help.findChild<QFrame*>(QStringLiteral("Frame1_%1").arg(tab));
        ASSERT_NE(frame, nullptr);
        const QPoint at = frame->mapTo(tabs, QPoint());
        const int row = tabs->tabBar()->geometry().bottom();
        if (row <= 21) {
            EXPECT_EQ(at, QPoint(8, 21)) << "tab " << tab;
        }
        EXPECT_EQ(at.x(), 8) << "tab " << tab;
        EXPECT_GT(at.y(), row) << "the tab row covers tab " << tab << "'s frame";
        EXPECT_GE(frame->y(), 0) << "the top of tab " << tab << "'s frame is cut";
        EXPECT_LE(frame->geometry().bottom(), frame->parentWidget()->height() - 1)
            << "the bottom of tab " << tab << "'s frame is cut";
    }
}

} // namespace
