#include "gui/qt/form2_window.h"
#include "qt_driver.h"

#include <QApplication>
#include <QClipboard>
#include <QIcon>
#include <QImage>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace skyvane;
using test::QtDriver;
using Role = QtDriver::Role;

namespace {

TEST(QtWindow, TheBackgroundCopyBuildsNoControlsAndItsTimerRuns)
{
    QtDriver copy(Role::Background, "/aw/t.bmp\r\n10\r\n/p/a.bmp\r\n");
    EXPECT_FALSE(copy.window.isVisible());
    EXPECT_EQ(copy.window.findChild<QLineEdit*>(), nullptr);
    ASSERT_NE(copy.timer(), nullptr);
    EXPECT_TRUE(copy.timer()->isActive());
    EXPECT_EQ(copy.timer()->interval(), 60000);
    copy.rules->updateNow(); // no target copy exists: the message stands alone
    ASSERT_EQ(copy.dialogs.messages.size(), 1);
    EXPECT_EQ(copy.dialogs.messages[0].owner, nullptr);
}

TEST(QtWindow, TheSettingsCopyShowsWhatTheRulesLoaded)
{
    QtDriver copy(Role::Settings, "/aw/t.bmp\r\n15\r\n/p/a.bmp\r\n/p/b.bmp\r\n");
    EXPECT_TRUE(copy.window.isVisible());
    EXPECT_FALSE(copy.timer()->isActive());
    EXPECT_EQ(copy.text("Text1")->text(), "/aw/t.bmp");
    EXPECT_EQ(copy.text("Text3")->text(), "15");
    EXPECT_EQ(copy.listed(), (QStringList{"/p/a.bmp", "/p/b.bmp"}));
    EXPECT_EQ(copy.list()->currentIndex().row(), 0);
    EXPECT_TRUE(copy.list()->selectionModel()->isRowSelected(0));
    copy.rules->updateNow();
    ASSERT_EQ(copy.dialogs.messages.size(), 1);
    EXPECT_EQ(copy.dialogs.messages[0].owner, &copy.window) << "the message belongs to the window";
}

TEST(QtWindow, WhatTheUserDoesReachesTheRulesAndWhatTheyDecideIsShown)
{
    QtDriver copy(Role::Settings, "t\r\n10\r\na\r\nb\r\nc\r\n");
    copy.text("Text1")->selectAll();
    QTest::keyClicks(copy.text("Text1"), "/typed.bmp");
    EXPECT_EQ(copy.rules->sigpathValue(), "/typed.bmp");
    copy.text("Text3")->selectAll();
    QTest::keyClicks(copy.text("Text3"), "25");
    EXPECT_EQ(copy.rules->text3Value(), "25");

    QListView* list = copy.list();
    const QRect second = list->visualRect(list->model()->index(1, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(copy.rules->selectionIndex(), 1);
    // A click below the entries and a Ctrl+click on the selected one leave it selected.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      QPoint(5, list->viewport()->height() - 3));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, second.center());
    EXPECT_EQ(copy.rules->selectionIndex(), 1);
    EXPECT_TRUE(list->selectionModel()->isRowSelected(1));

    copy.dialogs.openAnswers.push_back(QStringLiteral("/p/new.bmp"));
    copy.click("Command5");
    EXPECT_EQ(copy.listed(), (QStringList{"a", "b", "/p/new.bmp", "c"}));
    EXPECT_TRUE(list->selectionModel()->isRowSelected(2));
    copy.click("Command4");
    EXPECT_EQ(copy.listed(), (QStringList{"a", "b", "c"}));
    EXPECT_TRUE(list->selectionModel()->isRowSelected(2));
    EXPECT_EQ(copy.rules->selectionIndex(), 2);

    copy.dialogs.openAnswers.push_back(QStringLiteral("/picked/fall_day1.bmp"));
    copy.click("Command1");
    EXPECT_EQ(copy.text("Text1")->text(), "/picked/fall_day1.bmp");
    EXPECT_EQ(copy.rules->sigpathValue(), "/picked/fall_day1.bmp");
}

// Bytes the local encoding cannot show are shown as a replacement character, and the rules keep
// them as they were unless the user edits the value.
TEST(QtWindow, BytesThatAreNotUtf8AreShownAndSavedUntouched)
{
    const core::Bytes saved = "/aw/J\xfcrgen/fall_day1.bmp\r\n1\xff\r\n/p/caf\xe9.bmp\r\n";
    QtDriver copy(Role::Settings, saved);
    // Each such byte is held as its escape (text.h), which draws as the replacement character.
    EXPECT_EQ(copy.text("Text1")->text(), u"/aw/J\xdcfcrgen/fall_day1.bmp");
    EXPECT_EQ(copy.listed().constFirst(), u"/p/caf\xdce9.bmp");
    copy.click("Command2");
    EXPECT_EQ(copy.dialogs.ends, 1);
    EXPECT_EQ(copy.system.contentOf("/app/skyvane.ini"), saved);
}

TEST(QtWindow, ALineBreakNeverReachesTheRulesAndALongLineIsNotCut)
{
    QtDriver copy(Role::Settings, "t\r\n10\r\n");
    QApplication::clipboard()->setText("2\r\n5");
    copy.text("Text3")->selectAll();
    copy.text("Text3")->paste();
    EXPECT_EQ(copy.text("Text3")->text(), "25");
    EXPECT_EQ(copy.rules->text3Value(), "25");
    QApplication::clipboard()->setText("/aw/fall\nday1.bmp");
    copy.text("Text1")->selectAll();
    copy.text("Text1")->paste();
    EXPECT_EQ(copy.rules->sigpathValue(), "/aw/fallday1.bmp");

    // Longer than a text box takes by default: the whole line is loaded, shown and saved.
    const core::Bytes longTarget = "/" + core::Bytes(40000, 'd') + ".bmp";
    QtDriver longCopy(Role::Settings, longTarget + "\r\n10\r\n");
    EXPECT_EQ(longCopy.text("Text1")->text().size(), static_cast<qsizetype>(longTarget.size()));
    longCopy.text("Text1")->end(false);
    QTest::keyClicks(longCopy.text("Text1"), "x");
    longCopy.click("Command2");
    EXPECT_EQ(longCopy.system.contentOf("/app/skyvane.ini"), longTarget + "x\r\n10\r\n");
}

TEST(QtWindow, TheCloseBoxAsksAndCancelKeepsTheWindow)
{
    QtDriver copy(Role::Settings, "t\r\n10\r\n");
    copy.dialogs.answers.push_back(core::Answer::Cancel);
    copy.window.close();
    ASSERT_EQ(copy.dialogs.messages.size(), 1);
    EXPECT_EQ(copy.dialogs.messages[0].prompt, "Do you want to save changes?");
    EXPECT_EQ(copy.dialogs.messages[0].title, "Exit");
    EXPECT_TRUE(copy.window.isVisible());
    EXPECT_EQ(copy.dialogs.ends, 0);
}

TEST(QtWindow, ReturnAndEnterOnAFocusedButtonClickIt)
{
    QtDriver copy(Role::Settings, "\r\n10\r\n");
    copy.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&copy.window));
    auto* update = copy.window.findChild<QPushButton*>("Command6");
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        copy.dialogs.messages.clear();
        update->setFocus();
        QTest::keyClick(update, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        // The click is animated: it lands a moment after the key.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !copy.dialogs.messages.isEmpty(); }, 2000));
        ASSERT_EQ(copy.dialogs.messages.size(), 1) << "key " << key;
        EXPECT_EQ(copy.dialogs.messages[0].prompt, "Please specify a textures folder...");
    }
}

TEST(QtWindow, OpensWithFocusOnText3AndTabWalksTheDrawnOrder)
{
    QtDriver copy(Role::Settings, "t\r\n10\r\na\r\n");
    copy.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&copy.window));
    const QStringList order{"Text3",    "List1",    "Command4", "Command7", "Command8", "Command6",
                            "Command5", "Command2", "Command3", "Text1",    "Command1", "Text3"};
    QStringList seen;
    for (int i = 0; i < order.size(); ++i) {
        QWidget* focused = QApplication::focusWidget();
        seen.append(focused ? focused->objectName() : QString("(none)"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(seen, order);
}

TEST(QtWindow, FixedSizeWithAMinimizeButtonAndNoMaximizeButton)
{
    QtDriver copy(Role::Settings);
    EXPECT_EQ(copy.window.minimumSize(), copy.window.maximumSize());
    EXPECT_TRUE(copy.window.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(copy.window.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(copy.window.windowIcon().isNull());
    EXPECT_EQ(copy.window.windowIcon().pixmap(32, 32).size(), QSize(32, 32));
    EXPECT_EQ(copy.text("Text3")->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
}

// Each size a desktop asks for is a picture of its own, with a rounded tile on transparency,
// not one picture scaled.
TEST(QtWindow, IconHasADrawnPictureForEachSizeWithTransparentCorners)
{
    QtDriver copy(Role::Settings);
    const QIcon icon = copy.window.windowIcon();
    for (const int size : {16, 24, 32, 48, 64, 128}) {
        SCOPED_TRACE(size);
        const QImage drawn(QStringLiteral(":/icon/skyvane-%1.png").arg(size));
        ASSERT_EQ(drawn.size(), QSize(size, size));
        // Compared as the screen gets them, premultiplied: the round trip back loses the
        // colour of nearly transparent pixels.
        const QImage shown =
            icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(shown, drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(shown.pixel(size / 2, size / 2)), 255);
    }
}

// Where Qt draws the title bar itself, it offers maximize even to a window of fixed size.
TEST(QtWindow, FixedSizeWindowsRefuseToBeMaximized)
{
    QtDriver copy(Role::Settings);
    gui::qt::Form2Window about(&copy.window);
    about.show();
    for (QWidget* window : {static_cast<QWidget*>(&copy.window), static_cast<QWidget*>(&about)}) {
        SCOPED_TRACE(window->windowTitle().toStdString());
        const QSize drawn = window->size();
        window->setWindowState(Qt::WindowMaximized);
        QCoreApplication::processEvents();
        EXPECT_FALSE(window->windowState() & Qt::WindowMaximized);
        EXPECT_EQ(window->size(), drawn);
    }
}

} // namespace
