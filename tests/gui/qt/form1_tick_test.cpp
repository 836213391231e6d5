/*
 * Drives a background copy through its timer ticks and checks what lands in the target file. A
 * test saves a settings file, starts the form and runs ticks; when the count reaches the interval,
 * the form reads the file again, picks an entry by the draw in r and copies that picture to the
 * target. The interval in force is the one from the last read, so a newly saved one counts only
 * after the next due tick. Failures are seen as messages recorded by the test's platform.
 */
#include "form1_driver.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace skyvane;

namespace {

// A background copy driven tick by tick, with panoramas and a target in its folder.
class Form1Tick : public ::testing::Test, public test::Form1Driver {
protected:
    void SetUp() override
    {
        QDir(dir.path()).mkdir("pictures");
        QDir(dir.path()).mkdir("cache");
        // Each picture holds its own name, so the target's bytes tell which entry was copied.
        for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
            test::writeBytes(picture(name), QByteArray("picture ") + name);
    }

    QString picture(const char* name) const { return path(QString("pictures/") + name); }
    QString target(const char* name = "fall_day1.bmp") const
    {
        return path(QString("cache/") + name);
    }

    // Writes the settings file directly, without telling the form, just as a save by another copy
    // would reach it.
    void save(const QString& targetPath, const QString& interval, const QStringList& panoramas)
    {
        test::writeBytes(iniPath(), settings::serialise({targetPath, interval, panoramas}));
    }

    // A missing target reads as "(none)", which sets it apart from an empty file and lets a test
    // show that no copy was made.
    QByteArray targetBytes(const char* name = "fall_day1.bmp") const
    {
        return QFile::exists(target(name)) ? test::readBytes(target(name)) : QByteArray("(none)");
    }
};

TEST_F(Form1Tick, DueTickReReadsTheFileAndCopiesTheDrawnEntry)
{
    save(target(), "3", {picture("a.bmp"), picture("b.bmp"), picture("c.bmp")});
    start();
    // Over three entries a draw of 0.5 falls at 1.5, which is within the entry at index 1, b.bmp.
    r = 0.5;
    ticks(2);
    EXPECT_EQ(targetBytes(), "(none)");
    EXPECT_EQ(form->tickcountValue(), 2);

    ticks(1);
    EXPECT_EQ(targetBytes(), "picture b.bmp");
    EXPECT_EQ(form->tickcountValue(), 0);
    EXPECT_EQ(form->selectionIndex(), 0) << "the update leaves the selection of the re-read";
    EXPECT_TRUE(platform.messages.isEmpty());
}

TEST_F(Form1Tick, SettingsSavedBetweenUpdatesReachTheNextUpdate)
{
    save(target(), "2", {picture("a.bmp")});
    start();
    ticks(2);
    EXPECT_EQ(targetBytes(), "picture a.bmp");

    // Another copy saves a new target, list and interval.
    save(target("other.bmp"), "3", {picture("c.bmp")});
    ticks(2); // the interval of the last read still rules this cycle
    EXPECT_EQ(targetBytes("other.bmp"), "picture c.bmp");
    EXPECT_EQ(form->text1Value(), target("other.bmp"));
    EXPECT_EQ(form->sigpathValue(), target("other.bmp"));
    EXPECT_EQ(form->text3Value(), "3");
    EXPECT_EQ(form->list1Entries(), QStringList{picture("c.bmp")});
    // The re-read values live in the form's state alone; a background copy takes them in without
    // ever having controls.
    EXPECT_FALSE(form->hasControls());

    // With the old copy gone, a new one can be told from what the last update left.
    QFile::remove(target("other.bmp"));
    ticks(2);
    EXPECT_EQ(targetBytes("other.bmp"), "(none)") << "the new interval of 3 rules from now on";
    ticks(1);
    EXPECT_EQ(targetBytes("other.bmp"), "picture c.bmp");
}

TEST_F(Form1Tick, EmptyTargetShowsTheTickMessageEveryInterval)
{
    start(); // no settings file: interval "10", no target
    // A count is not expected to be -1, so a 0 afterwards shows that the hook ran and that the
    // count was reset before the message came up.
    qint16 countDuringMessage = -1;
    platform.duringMessage = [&] { countDuringMessage = form->tickcountValue(); };
    ticks(9);
    EXPECT_TRUE(platform.messages.isEmpty());
    ticks(1);
    ASSERT_EQ(platform.messages.size(), 1);
    EXPECT_EQ(platform.messages[0].prompt,
              "Please specify a panorama file location in Skyvane configuration...");
    EXPECT_EQ(platform.messages[0].title, "Skyvane error");
    EXPECT_EQ(platform.messages[0].style, platform::MessageStyle::OkOnly);
    EXPECT_EQ(countDuringMessage, 0);
    ticks(10);
    EXPECT_EQ(platform.messages.size(), 2);
    EXPECT_EQ(QDir(dir.filePath("cache")).entryList(QDir::Files), QStringList());
}

TEST_F(Form1Tick, SavedTargetAfterAnEmptyStartIsUsedAtTheNextUpdate)
{
    start();
    ticks(10);
    ASSERT_EQ(platform.messages.size(), 1);
    save(target(), "1", {picture("c.bmp")});
    // Only the tenth tick reads the file, so the saved interval of 1 first counts in the single
    // tick further down.
    ticks(10); // "10" still rules until the next read
    EXPECT_EQ(targetBytes(), "picture c.bmp");
    EXPECT_EQ(platform.messages.size(), 1);
    QFile::remove(target());
    ticks(1);
    EXPECT_EQ(targetBytes(), "picture c.bmp");
}

TEST_F(Form1Tick, DrawAtEitherEndPicksTheFirstOrLastEntry)
{
    save(target(), "1", {picture("a.bmp"), picture("b.bmp"), picture("c.bmp")});
    start();
    // The second draw is the largest double below 1. A draw of exactly 1.0 would fall at 3, one
    // past the last index of 2, and must still give the last entry.
    for (const auto& [draw, expected] :
         {std::pair{0.0, "picture a.bmp"}, std::pair{std::nextafter(1.0, 0.0), "picture c.bmp"},
          std::pair{1.0, "picture c.bmp"}}) {
        r = draw;
        ticks(1);
        EXPECT_EQ(targetBytes(), expected) << "r " << draw;
    }
}

TEST_F(Form1Tick, FailedCopyIsReportedAndTheOldTargetStays)
{
    test::writeBytes(target(), "old backdrop");
    save(target(), "1", {picture("missing.bmp")});
    start();
    ticks(1);
    ASSERT_EQ(platform.messages.size(), 1);
    EXPECT_EQ(platform.messages[0].title, "Skyvane error");
    EXPECT_TRUE(platform.messages[0].prompt.contains(picture("missing.bmp")));
    EXPECT_TRUE(platform.messages[0].prompt.contains(target()));
    EXPECT_EQ(targetBytes(), "old backdrop");
    // The folder lists the old target alone, so the failed copy left no partial or temporary file
    // beside it.
    EXPECT_EQ(QDir(dir.filePath("cache")).entryList(QDir::Files), QStringList{"fall_day1.bmp"});

    ticks(1); // and tries again at the next due tick
    EXPECT_EQ(platform.messages.size(), 2);
}

TEST_F(Form1Tick, EmptyListIsReportedNotCrashed)
{
    // With no entries there is no index to draw, so the due tick has to end in a message that
    // names the target.
    save(target(), "1", {});
    start();
    ticks(1);
    ASSERT_EQ(platform.messages.size(), 1);
    EXPECT_TRUE(platform.messages[0].prompt.contains(target()));
}

TEST_F(Form1Tick, TicksDuringAMessageAreNotCountedAndTheIntervalRestartsAfterIt)
{
    start(); // empty target: every tenth tick shows a message
    // At an interval of 10, 25 counted ticks would come due twice while the message is still open,
    // and each would bring up another.
    platform.duringMessage = [&] { ticks(25); };
    ticks(10);
    ASSERT_EQ(platform.messages.size(), 1) << "no tick ran inside the message";
    EXPECT_EQ(form->tickcountValue(), 0);
    EXPECT_TRUE(form->timer().isActive());
    // Of the timer's 60000 ms more than 59000 are left, so the current minute has only just begun.
    EXPECT_GT(form->timer().remainingTime(), 59000);
}

} // namespace
