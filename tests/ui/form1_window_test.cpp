#include "fake_platform.h"
#include "files.h"
#include "ui/form1.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>

using namespace skyvane;

namespace {

using Dialog = test::FakePlatform::DialogAnswer;

// A settings copy: shown, timer off, loaded from a file in a temporary folder.
class SettingsWindow : public ::testing::Test {
protected:
    QTemporaryDir dir;
    test::FakePlatform platform;
    std::unique_ptr<ui::Form1> form;

    void SetUp() override
    {
        platform.folder = dir.path();
        platform.previous = true;
    }

    void start(const QByteArray& settings)
    {
        test::writeBytes(iniPath(), settings);
        form = std::make_unique<ui::Form1>(platform, [] { return 0.0; });
        form->load();
    }

    QString iniPath() const { return dir.filePath("skyvane.ini"); }
    QLineEdit* text(const char* name) const { return form->findChild<QLineEdit*>(name); }
    QListWidget* list() const { return form->findChild<QListWidget*>("List1"); }
    void click(const char* name) const
    {
        QPushButton* button = form->findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        button->click();
    }
    QStringList entries() const
    {
        QStringList out;
        for (int i = 0; i < list()->count(); ++i)
            out.append(list()->item(i)->text());
        return out;
    }
    void select(int row) const
    {
        if (row < 0)
            list()->clearSelection();
        else
            list()->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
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
        start("t\r\n10\r\na\r\nb\r\nc\r\n");
        select(c.selectedBefore);
        ASSERT_EQ(form->selectionIndex(), c.selectedBefore);
        platform.dialogAnswers.push_back(c.answer);
        click("Command5");
        EXPECT_EQ(entries(), c.entries);
        EXPECT_EQ(form->selectionIndex(), c.selectedAfter);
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
    EXPECT_EQ(entries(), QStringList{"/p/first.bmp"});
    EXPECT_EQ(form->selectionIndex(), 0);
}

TEST_F(SettingsWindow, RemoveTakesOutTheSelectedEntryOnly)
{
    start("t\r\n10\r\na\r\nb\r\nc\r\n");
    select(1);
    click("Command4");
    EXPECT_EQ(entries(), (QStringList{"a", "c"}));

    select(-1);
    ASSERT_EQ(form->selectionIndex(), -1);
    click("Command4");
    EXPECT_EQ(entries(), (QStringList{"a", "c"}));
}

TEST_F(SettingsWindow, PickTargetSetsText1AndSigpathUnlessCancelled)
{
    start("/old.bmp\r\n10\r\n");
    platform.dialogAnswers.push_back({false, {}});
    click("Command1");
    EXPECT_EQ(text("Text1")->text(), "/old.bmp");

    platform.dialogAnswers.push_back({true, "/aw/cache/fall_day1.bmp"});
    click("Command1");
    EXPECT_EQ(text("Text1")->text(), "/aw/cache/fall_day1.bmp");
    EXPECT_EQ(form->sigpathValue(), "/aw/cache/fall_day1.bmp");
}

TEST_F(SettingsWindow, UpdateNowWithAnEmptyTargetSaysSoAndCopiesNothing)
{
    start("");
    click("Command6");
    ASSERT_EQ(platform.messages.size(), 1);
    EXPECT_EQ(platform.messages[0].prompt, "Please specify a textures folder...");
    EXPECT_EQ(platform.messages[0].title, "No Signature file specified...");
    EXPECT_EQ(platform.messages[0].style, platform::OkOnly);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"skyvane.ini"}));
}

TEST_F(SettingsWindow, UpdateNowUsesTheWindowAsItStandsWithoutReadingTheFile)
{
    test::writeBytes(dir.filePath("unsaved.bmp"), "unsaved panorama");
    start("/saved/target.bmp\r\n10\r\n/saved/panorama.bmp\r\n");
    text("Text1")->setText(dir.filePath("target.bmp"));
    list()->clear();
    list()->addItem(dir.filePath("unsaved.bmp"));
    QFile::remove(iniPath()); // a read would recreate it

    click("Command6");
    EXPECT_TRUE(platform.messages.isEmpty());
    EXPECT_EQ(test::readBytes(dir.filePath("target.bmp")), "unsaved panorama");
    EXPECT_EQ(form->tickcountValue(), 0);
    EXPECT_FALSE(QFile::exists(iniPath()));
}

TEST_F(SettingsWindow, UpdateNowFailureIsReportedInTheButtonsVoice)
{
    start("");
    text("Text1")->setText(dir.filePath("target.bmp"));
    list()->addItem(dir.filePath("missing.bmp"));
    click("Command6");
    ASSERT_EQ(platform.messages.size(), 1);
    EXPECT_EQ(platform.messages[0].title, "Update failed...");
    EXPECT_TRUE(platform.messages[0].prompt.contains(dir.filePath("missing.bmp")));
}

TEST_F(SettingsWindow, SaveAndExitWritesTheWindowAsTypedThenEnds)
{
    start("");
    text("Text1")->setText("/aw/fall_day1.bmp");
    text("Text3")->setText("abc");
    list()->addItems({"/p/a.bmp", "/p/b.bmp"});
    click("Command2");
    EXPECT_EQ(test::readBytes(iniPath()), "/aw/fall_day1.bmp\r\nabc\r\n/p/a.bmp\r\n/p/b.bmp\r\n");
    EXPECT_EQ(platform.ends, 1);
    EXPECT_TRUE(platform.messages.isEmpty());
}

TEST_F(SettingsWindow, CancelEndsWithoutSavingOrAsking)
{
    const QByteArray saved = "t\r\n10\r\na\r\n";
    start(saved);
    text("Text3")->setText("99");
    click("Command3");
    EXPECT_EQ(platform.ends, 1);
    EXPECT_TRUE(platform.messages.isEmpty());
    EXPECT_EQ(test::readBytes(iniPath()), saved);
}

TEST_F(SettingsWindow, CloseRequestAsksWhetherToSave)
{
    const QByteArray saved = "t\r\n10\r\na\r\n";
    const struct {
        const char* name;
        int answer;
        int ends;
        QByteArray file;
    } cases[] = {
        {"Cancel keeps the window", platform::Cancel, 0, saved},
        {"No ends without saving", platform::No, 1, saved},
        {"Yes saves and ends", platform::Yes, 1, "t\r\n25\r\na\r\n"},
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
        EXPECT_EQ(platform.messages[0].style, platform::YesNoCancelQuestion);
        EXPECT_EQ(platform.ends, c.ends);
        EXPECT_EQ(test::readBytes(iniPath()), c.file);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(text("Text3")->text(), "25");
        EXPECT_EQ(entries(), QStringList{"a"});
    }
}

TEST_F(SettingsWindow, QuestionIsAskedEvenWhenNothingChanged)
{
    start("t\r\n10\r\n");
    platform.answers.push_back(platform::Cancel);
    form->close();
    EXPECT_EQ(platform.messages.size(), 1);
}

// Root ignores file modes, so the save is made to fail through the file size limit.
TEST_F(SettingsWindow, FailedSaveKeepsTheWindowAndEveryEdit)
{
    const QByteArray saved = "t\r\n10\r\n";
    start(saved);
    text("Text1")->setText("/a/much/longer/target/path/than/the/limit.bmp");
    list()->addItem("/p/a.bmp");

    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit unlimited = limit;
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = 8;
    setrlimit(RLIMIT_FSIZE, &limit);
    click("Command2");
    platform.answers.push_back(platform::Yes);
    form->close();
    setrlimit(RLIMIT_FSIZE, &unlimited);
    std::signal(SIGXFSZ, previousHandler);

    ASSERT_EQ(platform.messages.size(), 3); // save failed, the question, save failed
    for (const int i : {0, 2}) {
        EXPECT_EQ(platform.messages[i].title, "Skyvane error");
        EXPECT_TRUE(platform.messages[i].prompt.contains(iniPath()));
    }
    EXPECT_EQ(platform.ends, 0);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(text("Text1")->text(), "/a/much/longer/target/path/than/the/limit.bmp");
    EXPECT_EQ(entries(), QStringList{"/p/a.bmp"});
    EXPECT_EQ(test::readBytes(iniPath()), saved);

    click("Command2"); // the cause is gone: saving again works
    EXPECT_EQ(platform.ends, 1);
}

TEST_F(SettingsWindow, OpensWithFocusOnText3AndTabWalksTheGivenOrder)
{
    start("t\r\n10\r\na\r\n");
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

} // namespace
