/*
 * Follows a panorama update from the draw to the message: a number picks an entry of the list,
 * that entry is copied over the target, and a failure comes back as source, target and reason,
 * which the message texts then carry. A result that tests false means success, hence ASSERT_FALSE
 * around the calls that should work. The file tests work in temporary folders, and many compare
 * the folder's whole listing, so that a helper file left behind fails them.
 */
#include "files.h"
#include "rotation/update.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

using namespace skyvane;
using rotation::pickIndex;
using rotation::replaceTarget;

namespace {

TEST(PickIndex, StaysWithinTheListWhateverTheDrawGives)
{
    // The largest double under 1. Times 3 it rounds to a value just below 3, so the floor is still
    // 2, the last index.
    const double below1 = std::nextafter(1.0, 0.0);
    const struct {
        qsizetype count;
        double r;
        // Draws outside the range go to the nearer end, NaN goes to 0, and -1 says that the list
        // is empty. A third is stored slightly too small, yet times 3 it rounds back to 1.0, which
        // gives index 1.
        qsizetype index;
    } cases[] = {
        {3, 0.0, 0},
        {3, below1, 2},
        {3, 1.0 / 3.0, 1},
        {3, 0.999, 2},
        {1, below1, 0},
        {3, 1.0, 2},   // generators that round up to 1
        {3, -0.25, 0}, // or below 0
        {3, std::numeric_limits<double>::quiet_NaN(), 0},
        {3, std::numeric_limits<double>::infinity(), 2},
        {0, 0.5, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pickIndex(c.count, c.r), c.index) << "count " << c.count << ", r " << c.r;
}

TEST(TimeSeededDraw, IsInTheHalfOpenUnitRange)
{
    // The values depend on the time, so only their bounds can be checked. 1 itself must not occur,
    // as count * 1 is one past the last index.
    for (int i = 0; i < 1000; ++i) {
        const double r = rotation::timeSeededDraw();
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
    }
}

class ReplaceTarget : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
    QStringList files() const
    {
        // Hidden and System bring in dot files and broken links as well; folders are left out.
        // QDir sorts by name unless told otherwise, and the expected lists are written in that
        // order.
        return QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden);
    }
    void make(const QString& name, const QByteArray& bytes) { test::writeBytes(path(name), bytes); }
};

TEST_F(ReplaceTarget, CopiesByteForByteAndLeavesNothingBeside)
{
    QByteArray big(9 * 1024 * 1024 + 17, Qt::Uninitialized); // more than one chunk
    // Neighbouring bytes differ (the first three are 0, 221 and 187), so a byte lost or doubled on
    // the way shows up in the comparison.
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>((i * 7919) >> 3);
    make("sunset.bmp", big);
    make("fall_day1.bmp", "old backdrop");

    ASSERT_FALSE(replaceTarget(path("sunset.bmp"), path("fall_day1.bmp")));
    EXPECT_EQ(test::readBytes(path("fall_day1.bmp")), big);
    EXPECT_EQ(test::readBytes(path("sunset.bmp")), big);
    EXPECT_EQ(files(), (QStringList{"fall_day1.bmp", "sunset.bmp"}));
}

TEST_F(ReplaceTarget, CreatesAMissingTargetAndKeepsThePermissionsOfAnExistingOne)
{
    make("sky.bmp", "sky");
    ASSERT_FALSE(replaceTarget(path("sky.bmp"), path("new.bmp")));
    EXPECT_EQ(test::readBytes(path("new.bmp")), QByteArray("sky"));

    make("shared.bmp", "old");
    // Group write is a bit that the common umask of 022 takes away from a new file, so a target
    // created afresh without taking over the old mode would be noticed.
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                      QFileDevice::WriteGroup | QFileDevice::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(path("shared.bmp"), mode));
    ASSERT_FALSE(replaceTarget(path("sky.bmp"), path("shared.bmp")));
    // The mask drops the 0x0700 bits, with which Qt reports the current user's own access: they
    // are not part of the mode set above, which is 0x6064.
    const auto modeBits = QFileDevice::Permissions(0x7077); // owner, group, other
    EXPECT_EQ(QFileInfo(path("shared.bmp")).permissions() & modeBits, mode & modeBits);
}

TEST_F(ReplaceTarget, FailureNamesSourceTargetAndReasonAndKeepsTheOldTarget)
{
    make("fall_day1.bmp", "old backdrop");
    make("sky.bmp", "sky");
    ASSERT_TRUE(QDir(dir.path()).mkdir("a folder"));
    const struct {
        const char* name;
        QString source;
        QString target;
    } cases[] = {
        {"missing source", path("nowhere.bmp"), path("fall_day1.bmp")},
        {"empty entry", QString(), path("fall_day1.bmp")},
        {"source is a folder", path("a folder"), path("fall_day1.bmp")},
        {"missing target folder", path("sky.bmp"), path("no such folder/fall_day1.bmp")},
        {"target is a folder", path("sky.bmp"), path("a folder")},
    };
    // The cases share one folder, so the checks that nothing changed also guarantee the next case
    // its starting point.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = replaceTarget(c.source, c.target);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->source, c.source);
        EXPECT_EQ(error->target, c.target);
        EXPECT_FALSE(error->reason.isEmpty());
        EXPECT_EQ(test::readBytes(path("fall_day1.bmp")), QByteArray("old backdrop"));
        EXPECT_EQ(files(), (QStringList{"fall_day1.bmp", "sky.bmp"}));
        EXPECT_TRUE(QFileInfo(path("a folder")).isDir());
    }
}

TEST_F(ReplaceTarget, WritesThroughASymbolicLinkAndKeepsTheLink)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("cache"));
    make("cache/fall_day1.bmp", "old");
    make("sky.bmp", "sky");
    ASSERT_TRUE(QFile::link(path("cache/fall_day1.bmp"), path("link.bmp")));

    // Renaming a new file onto link.bmp would turn the link into a plain file and leave the one in
    // cache old. The listing of cache is checked too, because a helper file could lie beside the
    // real target.
    ASSERT_FALSE(replaceTarget(path("sky.bmp"), path("link.bmp")));
    EXPECT_TRUE(QFileInfo(path("link.bmp")).isSymLink());
    EXPECT_EQ(test::readBytes(path("cache/fall_day1.bmp")), QByteArray("sky"));
    EXPECT_EQ(QDir(path("cache")).entryList(QDir::Files), QStringList{"fall_day1.bmp"});
}

TEST_F(ReplaceTarget, TargetAsItsOwnSourceStaysIntact)
{
    make("fall_day1.bmp", "backdrop bytes");
    // Emptying the target before the source is read would lose the only copy of the bytes here.
    ASSERT_FALSE(replaceTarget(path("fall_day1.bmp"), path("fall_day1.bmp")));
    EXPECT_EQ(test::readBytes(path("fall_day1.bmp")), QByteArray("backdrop bytes"));
    EXPECT_EQ(files(), QStringList{"fall_day1.bmp"});
}

TEST_F(ReplaceTarget, RemovesWhatAnInterruptedCopyLeftBehind)
{
    make("fall_day1.bmp", "old");
    make("sky.bmp", "sky");
    // Longer than the new content, so writing over it without cutting it short would leave a tail
    // in the target.
    make("fall_day1.bmp.skyvane-part", "half a bitm");
    // The lock of a copy that died: its owner PID no longer runs.
    make("fall_day1.bmp.skyvane-lock",
         "2147483646\nskyvane\n" + QSysInfo::machineHostName().toUtf8() + "\n");

    // The lock names this machine as its host, since a PID says whether its owner lives only on
    // the machine it ran on.
    ASSERT_FALSE(replaceTarget(path("sky.bmp"), path("fall_day1.bmp")));
    EXPECT_EQ(test::readBytes(path("fall_day1.bmp")), QByteArray("sky"));
    EXPECT_EQ(files(), (QStringList{"fall_day1.bmp", "sky.bmp"}));
}

TEST(UpdatePanorama, DrawsTheEntryAtFloorOfCountTimesR)
{
    QTemporaryDir dir;
    const QStringList panoramas{dir.filePath("a.bmp"), dir.filePath("b.bmp"),
                                dir.filePath("c.bmp")};
    // Each file holds its own name, so the target's content tells which entry was drawn: 0.5 times
    // 3 is 1.5, floor 1, which is b.bmp.
    for (const QString& p : panoramas)
        test::writeBytes(p, QFileInfo(p).fileName().toLatin1());
    const QString target = dir.filePath("fall_day1.bmp");
    for (const auto& [r, expected] : {std::pair{0.0, "a.bmp"}, std::pair{0.5, "b.bmp"},
                                      std::pair{std::nextafter(1.0, 0.0), "c.bmp"}}) {
        // The init capture makes a plain variable of r, as a structured binding cannot be captured
        // by name before C++20.
        ASSERT_FALSE(rotation::updatePanorama(panoramas, target, [r = r] { return r; }));
        EXPECT_EQ(test::readBytes(target), QByteArray(expected)) << "r " << r;
    }

    // With no entry to draw the update is an error, and the target keeps c.bmp from the loop's
    // last round.
    const auto error = rotation::updatePanorama({}, target, [] { return 0.0; });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->target, target);
    EXPECT_EQ(test::readBytes(target), QByteArray("c.bmp"));
}

TEST(Messages, NameTheCallerSourceTargetAndReason)
{
    using rotation::Caller;
    EXPECT_EQ(rotation::emptyTargetMessage(Caller::Tick).prompt,
              "Please specify a panorama file location in Skyvane configuration...");
    EXPECT_EQ(rotation::emptyTargetMessage(Caller::Tick).title, "Skyvane error");
    EXPECT_EQ(rotation::emptyTargetMessage(Caller::Button).prompt,
              "Please specify a textures folder...");
    EXPECT_EQ(rotation::emptyTargetMessage(Caller::Button).title, "No Signature file specified...");

    const rotation::CopyError error{"/p/a.bmp", "/aw/fall_day1.bmp", "No such file or directory"};
    for (const Caller caller : {Caller::Tick, Caller::Button}) {
        const rotation::Message m = rotation::copyFailedMessage(caller, error);
        EXPECT_TRUE(m.prompt.contains("/p/a.bmp"));
        EXPECT_TRUE(m.prompt.contains("/aw/fall_day1.bmp"));
        EXPECT_TRUE(m.prompt.contains("No such file or directory"));
    }
    EXPECT_EQ(rotation::copyFailedMessage(Caller::Tick, error).title, "Skyvane error");
}

} // namespace
