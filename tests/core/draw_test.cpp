#include "files.h"
#include "rotation/update.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

#include <sys/stat.h>

using namespace skyvane;
using rotation::pickIndex;
using rotation::replaceTarget;

namespace {

TEST(PickIndex, StaysWithinTheListWhateverTheDrawGives)
{
    const double below1 = std::nextafter(1.0, 0.0);
    const struct {
        qsizetype count;
        double r;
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
        return QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden);
    }
    void make(const QString& name, const QByteArray& bytes) { test::writeBytes(path(name), bytes); }
};

TEST_F(ReplaceTarget, CopiesTheSourceOverTheTarget)
{
    make("sky.bmp", "sky");
    make("fall_day1.bmp", "old backdrop");
    ASSERT_FALSE(replaceTarget(path("sky.bmp"), path("fall_day1.bmp")));
    EXPECT_EQ(test::readBytes(path("fall_day1.bmp")), QByteArray("sky"));
    EXPECT_EQ(test::readBytes(path("sky.bmp")), QByteArray("sky"));
    EXPECT_EQ(files(), (QStringList{"fall_day1.bmp", "sky.bmp"}));
}

// A FIFO would block the open for reading until a writer came, and a device such as /dev/zero
// would never end: neither is opened for reading.
TEST_F(ReplaceTarget, RefusesASourceThatIsNotARegularFileAndKeepsTheOldTarget)
{
    using Cause = rotation::CopyError::Cause;
    make("fall_day1.bmp", "old backdrop");
    ASSERT_TRUE(QDir(dir.path()).mkdir("a folder"));
    ASSERT_EQ(mkfifo(QFile::encodeName(path("fifo.bmp")).constData(), 0600), 0);
    const struct {
        const char* name;
        QString source;
        Cause cause;
        files::Problem problem;
        files::Kind kind;
    } cases[] = {
        {"FIFO", path("fifo.bmp"), Cause::Source, files::Problem::NotRegular, files::Kind::Fifo},
        {"device", "/dev/zero", Cause::Source, files::Problem::NotRegular, files::Kind::CharDevice},
        {"folder", path("a folder"), Cause::Source, files::Problem::NotRegular,
         files::Kind::Folder},
        {"missing", path("nowhere.bmp"), Cause::Source, files::Problem::System, files::Kind::Other},
        {"empty entry", QString(), Cause::UnnamedSource, files::Problem::System,
         files::Kind::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = replaceTarget(c.source, path("fall_day1.bmp"));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->cause, c.cause);
        EXPECT_EQ(error->source, c.source);
        EXPECT_EQ(error->target, path("fall_day1.bmp"));
        if (c.cause == Cause::Source) {
            EXPECT_EQ(error->file.problem, c.problem) << test::describe(error->file);
            EXPECT_EQ(error->file.kind, c.kind);
            EXPECT_EQ(error->file.path, c.source);
        }
        EXPECT_EQ(test::readBytes(path("fall_day1.bmp")), QByteArray("old backdrop"));
    }
}

TEST_F(ReplaceTarget, ATargetThatCannotBeReplacedIsTheTargetsFault)
{
    make("sky.bmp", "sky");
    const auto error = replaceTarget(path("sky.bmp"), path("no such folder/fall_day1.bmp"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->cause, rotation::CopyError::Cause::Target);
    EXPECT_EQ(error->file.problem, files::Problem::MissingFolder);
    EXPECT_EQ(error->file.path, path("no such folder"));
}

TEST_F(ReplaceTarget, TargetAsItsOwnSourceStaysIntact)
{
    make("fall_day1.bmp", "backdrop bytes");
    ASSERT_FALSE(replaceTarget(path("fall_day1.bmp"), path("fall_day1.bmp")));
    EXPECT_EQ(test::readBytes(path("fall_day1.bmp")), QByteArray("backdrop bytes"));
    EXPECT_EQ(files(), QStringList{"fall_day1.bmp"});
}

TEST(UpdatePanorama, DrawsTheEntryAtFloorOfCountTimesR)
{
    QTemporaryDir dir;
    const QStringList panoramas{dir.filePath("a.bmp"), dir.filePath("b.bmp"),
                                dir.filePath("c.bmp")};
    for (const QString& p : panoramas)
        test::writeBytes(p, QFileInfo(p).fileName().toLatin1());
    const QString target = dir.filePath("fall_day1.bmp");
    for (const auto& [r, expected] : {std::pair{0.0, "a.bmp"}, std::pair{0.5, "b.bmp"},
                                      std::pair{std::nextafter(1.0, 0.0), "c.bmp"}}) {
        ASSERT_FALSE(rotation::updatePanorama(panoramas, target, [r = r] { return r; }));
        EXPECT_EQ(test::readBytes(target), QByteArray(expected)) << "r " << r;
    }

    const auto error = rotation::updatePanorama({}, target, [] { return 0.0; });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->cause, rotation::CopyError::Cause::EmptyList);
    EXPECT_EQ(error->target, target);
    EXPECT_EQ(test::readBytes(target), QByteArray("c.bmp"));
}

} // namespace
