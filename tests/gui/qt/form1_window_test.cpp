#include "gui/qt/form2_window.h"
#include "qt_driver.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QIcon>
#include <QImage>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using namespace skyvane;
using test::QtDriver;
using Role = QtDriver::Role;
using gui::qt::toBytes;
using gui::qt::toText;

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

TEST(QtWindow, AddTakesManyFilesOrAFolderAndSelectsTheLast)
{
    QtDriver copy(Role::Settings, "t\r\n10\r\na\r\nb\r\n");
    copy.dialogs.openManyAnswers.push_back(QStringList{"/p/1.bmp", "/p/2.bmp", "/p/3.bmp"});
    copy.click("Command5");
    EXPECT_EQ(copy.listed(), (QStringList{"a", "/p/1.bmp", "/p/2.bmp", "/p/3.bmp", "b"}));
    EXPECT_TRUE(copy.list()->selectionModel()->isRowSelected(3));
    EXPECT_EQ(copy.rules->selectionIndex(), 3);
    ASSERT_EQ(copy.dialogs.manyRequests.size(), 1);
    EXPECT_EQ(copy.dialogs.manyRequests[0].title, "Select a Panorama File");
    EXPECT_EQ(copy.dialogs.manyRequests[0].filter, "Bitmaps (*.bmp)");
    EXPECT_EQ(copy.dialogs.manyRequests[0].folderButton, "Add this &folder");
    copy.dialogs.openManyAnswers.push_back(std::nullopt);
    copy.click("Command5");
    EXPECT_EQ(copy.listed().size(), 5) << "a cancelled dialog adds nothing";
}

namespace {

// A drag from a file manager: the files as text/uri-list, with the actions it offers.
struct Drag {
    QStringList urls;
    Qt::DropActions offered;
};

// Sends the drag's enter, move and drop to widget, as the window system would; the action the
// window answered with, or none when it refused the drag.
std::optional<Qt::DropAction> dragOnto(QWidget* widget, const Drag& drag, const QString& text = {})
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& url : drag.urls)
        urls.append(QUrl(url));
    if (!urls.isEmpty())
        data.setUrls(urls);
    if (!text.isEmpty())
        data.setText(text);
    const QPoint at = widget->rect().center();
    QDragEnterEvent enter(at, drag.offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &enter);
    if (!enter.isAccepted())
        return std::nullopt;
    QDragMoveEvent move(at, drag.offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    if (!move.isAccepted())
        return std::nullopt;
    QDropEvent drop(at, drag.offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &drop);
    QApplication::processEvents(); // the rules take the drop once it is answered
    if (!drop.isAccepted())
        return std::nullopt;
    return drop.dropAction();
}

} // namespace

// Each way files come from a file manager, onto each box: what is taken, and the answer the
// source gets, which is never a move.
TEST(QtWindow, FilesDroppedOnTheWindowAreCopiedOrLinkedNeverMoved)
{
    const Qt::DropActions any = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    const struct {
        const char* name;
        const char* onto; // List1, Text1 or Text3
        Drag drag;
        std::optional<Qt::DropAction> answer;
        QStringList listed;
        QString target;
        int messages;
    } cases[] = {
        {"bitmaps on the list",
         "List1",
         {{"file:///p/x.bmp", "file:///p/Y.BMP"}, any},
         Qt::CopyAction,
         {"a", "/p/x.bmp", "/p/Y.BMP", "b"},
         "/t.bmp",
         0},
        {"a name in another encoding",
         "List1",
         {{"file:///p/caf%E9.bmp"}, any},
         Qt::CopyAction,
         {"a", u"/p/caf\xdce9.bmp"_qs, "b"},
         "/t.bmp",
         0},
        {"a source that offers only a link",
         "List1",
         {{"file:///p/x.bmp"}, Qt::LinkAction},
         Qt::LinkAction,
         {"a", "/p/x.bmp", "b"},
         "/t.bmp",
         0},
        {"a source that offers only a move",
         "List1",
         {{"file:///p/x.bmp"}, Qt::MoveAction},
         std::nullopt,
         {"a", "b"},
         "/t.bmp",
         0},
        {"a text file among bitmaps",
         "List1",
         {{"file:///p/x.bmp", "file:///p/n.txt"}, any},
         Qt::CopyAction,
         {"a", "/p/x.bmp", "b"},
         "/t.bmp",
         1},
        {"a file of another machine",
         "List1",
         {{"sftp://host/p/x.bmp"}, any},
         std::nullopt,
         {"a", "b"},
         "/t.bmp",
         0},
        {"one bitmap on the path box",
         "Text1",
         {{"file:///aw/fall_day1.bmp"}, any},
         Qt::CopyAction,
         {"a", "b"},
         "/aw/fall_day1.bmp",
         0},
        {"two on the path box",
         "Text1",
         {{"file:///p/x.bmp", "file:///p/y.bmp"}, any},
         std::nullopt,
         {"a", "b"},
         "/t.bmp",
         0},
        {"a text file on the path box",
         "Text1",
         {{"file:///p/n.txt"}, any},
         Qt::CopyAction,
         {"a", "b"},
         "/t.bmp",
         1},
        {"a bitmap on the interval box",
         "Text3",
         {{"file:///p/x.bmp"}, any},
         std::nullopt,
         {"a", "b"},
         "/t.bmp",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QtDriver copy(Role::Settings, "/t.bmp\r\n10\r\na\r\nb\r\n");
        QWidget* onto = std::string_view(c.onto) == "List1"
                            ? copy.list()->viewport()
                            : static_cast<QWidget*>(copy.text(c.onto));
        EXPECT_EQ(dragOnto(onto, c.drag), c.answer);
        EXPECT_EQ(copy.listed(), c.listed);
        EXPECT_EQ(copy.text("Text1")->text(), c.target);
        EXPECT_EQ(copy.rules->sigpathValue(), toBytes(c.target));
        EXPECT_EQ(copy.text("Text3")->text(), "10");
        EXPECT_EQ(copy.dialogs.messages.size(), c.messages);
    }
    // Text dragged from an editor still goes into a text box as typed text does.
    QtDriver copy(Role::Settings, "/t.bmp\r\n10\r\n");
    copy.text("Text3")->clear();
    EXPECT_TRUE(dragOnto(copy.text("Text3"), {{}, Qt::CopyAction}, "25"));
    EXPECT_EQ(copy.text("Text3")->text(), "25");
}

// A list of 100,000 entries gives every row one size; an entry longer than the list is wide can
// still be scrolled to its end.
TEST(QtWindow, TheListScrollsSidewaysToTheEndOfItsLongestEntry)
{
    const core::Bytes longEntry = "/pictures/" + core::Bytes(300, 'w') + "/end.bmp";
    QtDriver copy(Role::Settings, "t\r\n10\r\n/a.bmp\r\n" + longEntry + "\r\n/b.bmp\r\n");
    QListView* list = copy.list();
    const QSize drawn = list->size();
    const auto reachesTheEnd = [&](const core::Bytes& entry) {
        QApplication::processEvents();
        const int wide = list->fontMetrics().horizontalAdvance(toText(entry));
        return list->horizontalScrollBar()->isVisible() &&
               list->horizontalScrollBar()->maximum() + list->viewport()->width() >= wide;
    };
    EXPECT_TRUE(reachesTheEnd(longEntry)) << "loaded in the middle of the list";
    // A longer one added at the top, and the longest removed again.
    const core::Bytes longer = longEntry + "/" + core::Bytes(200, 'm') + ".bmp";
    copy.rules->list1Select(0);
    copy.dialogs.openManyAnswers.push_back(QStringList{toText(longer)});
    copy.click("Command5");
    EXPECT_TRUE(reachesTheEnd(longer)) << "added";
    copy.click("Command4");
    EXPECT_TRUE(reachesTheEnd(longEntry)) << "the longest removed";
    EXPECT_LT(list->horizontalScrollBar()->maximum() + list->viewport()->width(),
              list->fontMetrics().horizontalAdvance(toText(longer)))
        << "the list still scrolls as far as the entry that was removed";
    EXPECT_EQ(list->size(), drawn) << "the list keeps its drawn size";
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
