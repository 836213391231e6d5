#include "alternating_values.h"
#include "files.h"
#include "settings/settings_file.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

using skyvane::settings::Contents;
using skyvane::settings::Values;
using namespace skyvane;

namespace {

struct ParseCase {
    const char* name;
    QByteArray bytes;
    std::optional<QString> target;
    std::optional<QString> interval;
    QStringList panoramas;
    friend void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }
};

class Parse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(Parse, FillsWhatTheFileReaches)
{
    const ParseCase& c = GetParam();
    const Contents contents = settings::parse(c.bytes);
    EXPECT_EQ(contents.target, c.target);
    EXPECT_EQ(contents.interval, c.interval);
    EXPECT_EQ(contents.panoramas, c.panoramas);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, Parse,
    ::testing::Values(
        ParseCase{"empty", "", std::nullopt, std::nullopt, {}},
        ParseCase{
            "one_line", "C:\\aw\\fall_day1.bmp\r\n", "C:\\aw\\fall_day1.bmp", std::nullopt, {}},
        ParseCase{"two_lines", "/aw/fall_day1.bmp\r\n10\r\n", "/aw/fall_day1.bmp", "10", {}},
        ParseCase{"three_entries",
                  "t.bmp\r\n5\r\na.bmp\r\nb.bmp\r\nc.bmp\r\n",
                  "t.bmp",
                  "5",
                  {"a.bmp", "b.bmp", "c.bmp"}},
        ParseCase{"trailing_empty_line", "t\r\n5\r\na\r\n\r\n", "t", "5", {"a", ""}},
        ParseCase{"last_line_without_crlf", "t\r\n5\r\na\r\nb", "t", "5", {"a", "b"}},
        ParseCase{"lone_lf", "t\n5\na\nb\n", "t", "5", {"a", "b"}},
        ParseCase{"lone_cr", "t\r5\ra\r", "t", "5", {"a"}},
        ParseCase{"cr_before_crlf_ends_two_lines", "t\r\r\nx\r\n", "t", "", {"x"}},
        ParseCase{"empty_target_line", "\r\n10\r\n", "", "10", {}},
        ParseCase{"values_kept_untrimmed", " t \r\n 10\r\n a \r\n", " t ", " 10", {" a "}},
        ParseCase{"utf8_path",
                  "/home/s\xc3\xb8ren/sky.bmp\r\n1\r\n",
                  QString::fromUtf8("/home/s\xc3\xb8ren/sky.bmp"),
                  "1",
                  {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct SerialiseCase {
    const char* name;
    Values values;
    QByteArray bytes;
    friend void PrintTo(const SerialiseCase& c, std::ostream* os) { *os << c.name; }
};

class Serialise : public ::testing::TestWithParam<SerialiseCase> {};

TEST_P(Serialise, EndsEveryLineWithCrLf)
{
    EXPECT_EQ(settings::serialise(GetParam().values), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Values, Serialise,
    ::testing::Values(
        SerialiseCase{"empty_list_gives_two_lines", {"t.bmp", "10", {}}, "t.bmp\r\n10\r\n"},
        SerialiseCase{"empty_target_gives_bare_crlf", {"", "10", {"a"}}, "\r\n10\r\na\r\n"},
        SerialiseCase{"interval_as_typed", {"t", "abc", {"a", "b"}}, "t\r\nabc\r\na\r\nb\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsRoundTrip, GivesBackTargetIntervalAndEntriesInOrder)
{
    const Values values{QString::fromUtf8("/home/j\xc3\xbcrgen/aw cache/fall_day1.bmp"),
                        " 7",
                        {"b.bmp", "", "a b.bmp", "b.bmp"}};
    const Contents back = settings::parse(settings::serialise(values));
    EXPECT_EQ(back.target, values.target);
    EXPECT_EQ(back.interval, values.interval);
    EXPECT_EQ(back.panoramas, values.panoramas);
}

class SettingsFile : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(settings::fileName); }
};

TEST_F(SettingsFile, CreateIfMissingMakesAnEmptyFileAndNeverTouchesAnExistingOne)
{
    ASSERT_FALSE(settings::createIfMissing(path()));
    EXPECT_EQ(test::readBytes(path()), QByteArray());

    test::writeBytes(path(), "kept\r\n");
    ASSERT_FALSE(settings::createIfMissing(path()));
    EXPECT_EQ(test::readBytes(path()), QByteArray("kept\r\n"));
}

TEST_F(SettingsFile, FailuresNameTheFileAndTheTrueCause)
{
    using files::Problem;
    const QString missingFolder = dir.filePath("no such folder/") + settings::fileName;
    const auto created = settings::createIfMissing(missingFolder);
    ASSERT_TRUE(created && created->io);
    EXPECT_EQ(created->file, missingFolder);
    EXPECT_EQ(created->io->problem, Problem::MissingFolder);
    EXPECT_EQ(created->io->path, dir.filePath("no such folder"));

    ASSERT_TRUE(QDir(dir.path()).mkdir(settings::fileName)); // a folder where the file should be
    const settings::ReadResult result = settings::load(path());
    ASSERT_TRUE(result.error && result.error->io);
    EXPECT_EQ(result.error->file, path());
    EXPECT_EQ(result.error->io->problem, Problem::NotRegular);
    EXPECT_EQ(result.error->io->kind, files::Kind::Folder);

    const auto written = settings::write(path(), {"t", "10", {}});
    ASSERT_TRUE(written && written->io);
    EXPECT_EQ(written->file, path());
    EXPECT_EQ(written->io->problem, Problem::NotRegular);
}

// A FIFO as the settings file would block an open for reading until a writer comes.
TEST_F(SettingsFile, AFifoIsRefusedWithoutWaitingForAWriter)
{
    ASSERT_EQ(mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
    const settings::ReadResult result = settings::load(path());
    ASSERT_TRUE(result.error && result.error->io);
    EXPECT_EQ(result.error->io->problem, files::Problem::NotRegular);
    EXPECT_EQ(result.error->io->kind, files::Kind::Fifo);
}

TEST_F(SettingsFile, ALinkThatPointsNowhereGetsItsFileCreated)
{
    const QString real = dir.filePath("elsewhere.ini");
    ASSERT_TRUE(QFile::link(real, path()));
    ASSERT_FALSE(settings::createIfMissing(path()));
    EXPECT_TRUE(QFileInfo(path()).isSymLink());
    EXPECT_EQ(test::readBytes(real), QByteArray());
    ASSERT_FALSE(settings::write(path(), {"t", "10", {}}));
    EXPECT_TRUE(QFileInfo(path()).isSymLink());
    EXPECT_EQ(test::readBytes(real), QByteArray("t\r\n10\r\n"));
}

TEST_F(SettingsFile, AHardLinkedFileKeepsItsLinks)
{
    ASSERT_FALSE(settings::write(path(), {"old", "10", {}}));
    const QString other = dir.filePath("other name.ini");
    ASSERT_EQ(::link(QFile::encodeName(path()).constData(), QFile::encodeName(other).constData()),
              0);
    const settings::Values values{"new", "5", {"a.bmp"}};
    ASSERT_FALSE(settings::write(path(), values));
    EXPECT_EQ(test::readBytes(other), settings::serialise(values));
}

TEST_F(SettingsFile, AValueHoldingALineBreakIsRefusedAndNothingIsWritten)
{
    const QByteArray old = "old.bmp\r\n10\r\n";
    test::writeBytes(path(), old);
    const struct {
        const char* name;
        Values values;
        QString culprit;
    } cases[] = {
        {"target", {"a\nb.bmp", "10", {}}, "a\nb.bmp"},
        {"interval", {"t", "1\r\n0", {}}, "1\r\n0"},
        {"entry", {"t", "10", {"ok.bmp", "bad\r.bmp"}}, "bad\r.bmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = settings::write(path(), c.values);
        ASSERT_TRUE(error);
        EXPECT_FALSE(error->io);
        EXPECT_EQ(error->valueWithLineBreak, c.culprit);
        EXPECT_EQ(test::readBytes(path()), old);
    }
}

TEST_F(SettingsFile, WriteThenLoadGivesTheSameValuesAndLeavesNoTemporaryFile)
{
    const Values values{"t.bmp", "15", {"a.bmp", "b.bmp"}};
    ASSERT_FALSE(settings::write(path(), values));
    EXPECT_EQ(test::readBytes(path()), QByteArray("t.bmp\r\n15\r\na.bmp\r\nb.bmp\r\n"));
    const settings::ReadResult back = settings::load(path());
    ASSERT_FALSE(back.error);
    EXPECT_EQ(back.contents.panoramas, values.panoramas);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{settings::fileName});
}

TEST_F(SettingsFile, FailedWriteSaysWhyAndLeavesTheOldBytes)
{
    const QByteArray old = "old.bmp\r\n10\r\nkeep.bmp\r\n";
    test::writeBytes(path(), old);
    std::optional<settings::Error> error;
    {
        const test::FileSizeLimit limit(16);
        error = settings::write(path(), {"a much longer target path.bmp", "10", {"x"}});
    }
    ASSERT_TRUE(error && error->io);
    EXPECT_EQ(error->file, path());
    EXPECT_EQ(error->io->code, EFBIG) << test::describe(*error->io);
    EXPECT_EQ(test::readBytes(path()), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{settings::fileName});
}

TEST_F(SettingsFile, ReaderNeverSeesAPartialFileWhileAnotherProcessSaves)
{
    const Values first = test::alternatingValues(0);
    const Values second = test::alternatingValues(1);
    ASSERT_FALSE(settings::write(path(), first));

    QProcess writer;
    writer.start(QStringLiteral(SETTINGS_WRITER), {path(), QStringLiteral("400")});
    ASSERT_TRUE(writer.waitForStarted());

    int reads = 0;
    while (writer.state() != QProcess::NotRunning || reads == 0) {
        const settings::ReadResult result = settings::read(path());
        ASSERT_FALSE(result.error) << (result.error->io ? test::describe(*result.error->io) : "");
        const Contents& c = result.contents;
        const bool isFirst = c.target == first.target && c.interval == first.interval &&
                             c.panoramas == first.panoramas;
        const bool isSecond = c.target == second.target && c.interval == second.interval &&
                              c.panoramas == second.panoramas;
        ASSERT_TRUE(isFirst || isSecond) << "read " << reads << " saw a mixed or partial file of "
                                         << c.panoramas.size() << " entries";
        ++reads;
        writer.waitForFinished(0);
    }
    writer.waitForFinished();
    EXPECT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
    EXPECT_GT(reads, 1);
}

} // namespace
