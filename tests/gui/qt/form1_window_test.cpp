#include "form1_driver.h"
#include "ui/form2.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace skyvane;

namespace {

using Dialog = test::FakePlatform::DialogAnswer;

// A settings copy: shown, timer off, loaded from a file in its own folder.
class SettingsWindow : public ::testing::Test, public test::Form1Driver {
protected:
    SettingsWindow() : Form1Driver(Role::Settings) {}

    // Adds entries through the Add button, as the user would.
    void add(const QStringList& entries)
    {
        for (const QString& entry : entries) {
            platform.dialogAnswers.push_back({true, entry});
            click("Command5");
        }
    }
    // The state and the controls agree on the entries and the selection.
    void expectEntries(const QStringList& entries, int selected) const
    {
        EXPECT_EQ(form->list1Entries(), entries);
        EXPECT_EQ(listed(), entries);
        EXPECT_EQ(form->selectionIndex(), selected);
        const QList<QListWidgetItem*> items = list()->selectedItems();
        EXPECT_EQ(items.isEmpty() ? -1 : list()->row(items.constFirst()), selected);
    }
};

TEST_F(SettingsWindow, AddInsertsAfterTheSelectionAndSelectsTheNewEntry)
{
    const struct {
        const char* name;
        int selectedBefore;
        Dialog answer;
        QStringList entries;
        int selectedAfter;
    } cases[] = {
        {"nothing selected", -1, {true, "/p/new.bmp"}, {"/p/new.bmp", "a", "b", "c"}, 0},
        {"first selected", 0, {true, "/p/new.bmp"}, {"a", "/p/new.bmp", "b", "c"}, 1},
        {"last selected", 2, {true, "/p/new.bmp"}, {"a", "b", "c", "/p/new.bmp"}, 3},
        {"same file again", 1, {true, "b"}, {"a", "b", "b", "c"}, 2},
        {"dialog cancelled", 1, {false, {}}, {"a", "b", "c"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start({"t", "10", {"a", "b", "c"}});
        select(c.selectedBefore);
        ASSERT_EQ(form->selectionIndex(), c.selectedBefore);
        platform.dialogAnswers.push_back(c.answer);
        click("Command5");
        expectEntries(c.entries, c.selectedAfter);
        ASSERT_FALSE(platform.dialogs.isEmpty());
        EXPECT_EQ(platform.dialogs.last().title, "Select a Panorama File");
        EXPECT_EQ(platform.dialogs.last().filter, "Bitmaps (*.bmp)");
        EXPECT_EQ(platform.dialogs.last().fileNameOnEntry, "");
    }
}

TEST_F(SettingsWindow, AddToAnEmptyListSelectsTheNewEntry)
{
    start("");
    platform.dialogAnswers.push_back({true, "/p/first.bmp"});
    click("Command5");
    expectEntries({"/p/first.bmp"}, 0);
}

TEST_F(SettingsWindow, RemoveTakesOutTheSelectedEntryOnly)
{
    start({"t", "10", {"a", "b", "c"}});
    select(1);
    click("Command4");
    EXPECT_EQ(form->list1Entries(), (QStringList{"a", "c"}));
    EXPECT_EQ(listed(), form->list1Entries());

    select(-1);
    ASSERT_EQ(form->selectionIndex(), -1);
    click("Command4");
    expectEntries({"a", "c"}, -1);
}

TEST_F(SettingsWindow, PickTargetSetsText1AndSigpathUnlessCancelled)
{
    start({"/old.bmp", "10", {}});
    platform.dialogAnswers.push_back({false, {}});
    click("Command1");
    EXPECT_EQ(text("Text1")->text(), "/old.bmp");

    platform.dialogAnswers.push_back({true, "/aw/cache/fall_day1.bmp"});
    click("Command1");
    EXPECT_EQ(text("Text1")->text(), "/aw/cache/fall_day1.bmp");
    EXPECT_EQ(form->sigpathValue(), "/aw/cache/fall_day1.bmp");

    text("Text1")->setText("/typed/else.bmp"); // as typing does
    EXPECT_EQ(form->sigpathValue(), "/typed/else.bmp");
}

TEST_F(SettingsWindow, UpdateNowWithAnEmptyTargetSaysSoAndCopiesNothing)
{
    start("");
    click("Command6");
    ASSERT_EQ(platform.messages.size(), 1);
    EXPECT_EQ(platform.messages[0].prompt, "Please specify a textures folder...");
    EXPECT_EQ(platform.messages[0].title, "No Signature file specified...");
    EXPECT_EQ(platform.messages[0].style, platform::MessageStyle::OkOnly);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{settings::fileName}));
}

TEST_F(SettingsWindow, UpdateNowUsesTheWindowAsItStandsWithoutReadingTheFile)
{
    test::writeBytes(path("unsaved.bmp"), "unsaved panorama");
    start({"/saved/target.bmp", "10", {"/saved/panorama.bmp"}});
    text("Text1")->setText(path("target.bmp"));
    select(-1);
    add({path("unsaved.bmp")}); // the draw gives 0: the first entry
    QFile::remove(iniPath());   // a read would recreate it

    click("Command6");
    EXPECT_TRUE(platform.messages.isEmpty());
    EXPECT_EQ(test::readBytes(path("target.bmp")), "unsaved panorama");
    EXPECT_EQ(form->tickcountValue(), 0);
    EXPECT_FALSE(QFile::exists(iniPath()));
}

TEST_F(SettingsWindow, UpdateNowFailureIsReportedInTheButtonsVoice)
{
    start("");
    text("Text1")->setText(path("target.bmp"));
    add({path("missing.bmp")});
    click("Command6");
    ASSERT_EQ(platform.messages.size(), 1);
    EXPECT_EQ(platform.messages[0].title, "Update failed...");
    EXPECT_TRUE(platform.messages[0].prompt.contains(path("missing.bmp")));
    EXPECT_TRUE(platform.messages[0].prompt.contains("No such file or directory"));
}

TEST_F(SettingsWindow, SaveAndExitWritesTheWindowAsTypedThenEnds)
{
    start("");
    text("Text1")->setText("/aw/fall_day1.bmp");
    text("Text3")->setText("abc");
    add({"/p/a.bmp", "/p/b.bmp"});
    click("Command2");
    EXPECT_EQ(iniBytes(),
              settings::serialise({"/aw/fall_day1.bmp", "abc", {"/p/a.bmp", "/p/b.bmp"}}));
    EXPECT_EQ(platform.ends, 1);
    EXPECT_TRUE(platform.messages.isEmpty());
}

TEST_F(SettingsWindow, CancelEndsWithoutSavingOrAsking)
{
    const QByteArray saved = settings::serialise({"t", "10", {"a"}});
    start(saved);
    text("Text3")->setText("99");
    click("Command3");
    EXPECT_EQ(platform.ends, 1);
    EXPECT_TRUE(platform.messages.isEmpty());
    EXPECT_EQ(test::readBytes(iniPath()), saved);
}

TEST_F(SettingsWindow, CloseRequestAsksWhetherToSave)
{
    const QByteArray saved = settings::serialise({"t", "10", {"a"}});
    const struct {
        const char* name;
        platform::Answer answer;
        int ends;
        QByteArray file;
    } cases[] = {
        {"Cancel keeps the window", platform::Answer::Cancel, 0, saved},
        {"No ends without saving", platform::Answer::No, 1, saved},
        {"Yes saves and ends", platform::Answer::Yes, 1, settings::serialise({"t", "25", {"a"}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform.messages.clear();
        platform.ends = 0;
        start(saved);
        text("Text3")->setText("25");
        platform.answers.push_back(c.answer);
        form->close();
        ASSERT_EQ(platform.messages.size(), 1);
        EXPECT_EQ(platform.messages[0].prompt, "Do you want to save changes?");
        EXPECT_EQ(platform.messages[0].title, "Exit");
        EXPECT_EQ(platform.messages[0].style, platform::MessageStyle::YesNoCancelQuestion);
        EXPECT_EQ(platform.ends, c.ends);
        EXPECT_EQ(test::readBytes(iniPath()), c.file);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(text("Text3")->text(), "25");
        EXPECT_EQ(listed(), QStringList{"a"});
    }
}

TEST_F(SettingsWindow, QuestionIsAskedEvenWhenNothingChanged)
{
    start({"t", "10", {}});
    platform.answers.push_back(platform::Answer::Cancel);
    form->close();
    EXPECT_EQ(platform.messages.size(), 1);
}

TEST_F(SettingsWindow, FailedSaveKeepsTheWindowAndEveryEdit)
{
    const QByteArray saved = settings::serialise({"t", "10", {}});
    start(saved);
    text("Text1")->setText("/a/much/longer/target/path/than/the/limit.bmp");
    add({"/p/a.bmp"});
    {
        const test::FileSizeLimit limit(8);
        click("Command2");
        platform.answers.push_back(platform::Answer::Yes);
        form->close();
    }

    ASSERT_EQ(platform.messages.size(), 3); // save failed, the question, save failed
    for (const int i : {0, 2}) {
        EXPECT_EQ(platform.messages[i].title, "Skyvane error");
        EXPECT_TRUE(platform.messages[i].prompt.contains(iniPath()));
        EXPECT_TRUE(platform.messages[i].prompt.contains("File too large"));
    }
    EXPECT_EQ(platform.ends, 0);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(text("Text1")->text(), "/a/much/longer/target/path/than/the/limit.bmp");
    EXPECT_EQ(listed(), QStringList{"/p/a.bmp"});
    EXPECT_EQ(iniBytes(), saved);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{settings::fileName});

    click("Command2"); // the cause is gone: saving again works
    EXPECT_EQ(platform.ends, 1);
}

TEST_F(SettingsWindow, ALineBreakNeverReachesTheSettingsFile)
{
    start({"t", "10", {}});
    QApplication::clipboard()->setText("2\r\n5");
    text("Text3")->selectAll();
    text("Text3")->paste();
    EXPECT_EQ(text("Text3")->text(), "25");
    QApplication::clipboard()->setText("/aw/fall\nday1.bmp");
    text("Text1")->selectAll();
    text("Text1")->paste();
    EXPECT_EQ(text("Text1")->text(), "/aw/fallday1.bmp");
    EXPECT_EQ(form->sigpathValue(), "/aw/fallday1.bmp");

    // A file name with a line break, chosen in the dialog, is refused with a message.
    for (const char* button : {"Command5", "Command1"}) {
        SCOPED_TRACE(button);
        platform.messages.clear();
        platform.dialogAnswers.push_back({true, "/p/two\nlines.bmp"});
        click(button);
        ASSERT_EQ(platform.messages.size(), 1);
        EXPECT_EQ(platform.messages[0].title, "Skyvane error");
        EXPECT_TRUE(platform.messages[0].prompt.contains("line break"));
    }
    click("Command2");
    EXPECT_EQ(iniBytes(), settings::serialise({"/aw/fallday1.bmp", "25", {}}));
    EXPECT_EQ(platform.ends, 1);
}

TEST_F(SettingsWindow, ReturnAndEnterOnAFocusedButtonClickIt)
{
    start({"", "10", {}});
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    auto* update = form->findChild<QPushButton*>("Command6");
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        platform.messages.clear();
        update->setFocus();
        QTest::keyClick(update, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QTest::qWait(300); // the click is animated
        ASSERT_EQ(platform.messages.size(), 1) << "key " << key;
        EXPECT_EQ(platform.messages[0].prompt, "Please specify a textures folder...");
    }
}

TEST_F(SettingsWindow, OpensWithFocusOnText3AndTabWalksTheGivenOrder)
{
    start({"t", "10", {"a"}});
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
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

TEST_F(SettingsWindow, FixedSizeWithAMinimizeButtonAndNoMaximizeButton)
{
    start("");
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    EXPECT_TRUE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(form->windowIcon().isNull());
    EXPECT_EQ(text("Text3")->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
}

// Where Qt draws the title bar itself, it offers maximize even to a window of fixed size.
TEST_F(SettingsWindow, FixedSizeWindowsRefuseToBeMaximized)
{
    start({"", "10", {}});
    windows::Form2 about(form.get());
    about.show();
    for (QWidget* window : {static_cast<QWidget*>(form.get()), static_cast<QWidget*>(&about)}) {
        SCOPED_TRACE(window->windowTitle().toStdString());
        const QSize drawn = window->size();
        window->setWindowState(Qt::WindowMaximized);
        QCoreApplication::processEvents();
        EXPECT_FALSE(window->windowState() & Qt::WindowMaximized);
        EXPECT_EQ(window->size(), drawn);
    }
}

} // namespace
