#include "alternating_values.h"
#include "core/settings.h"
#include "os/posix/journal.h"
#include "os/posix/posix_system.h"
#include "os/posix/settings_folder.h"
#include "os/posix/user_folder.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <pwd.h>
#include <random>

#include <sys/stat.h>
#include <unistd.h>

using namespace skyvane;
using core::Bytes;
using core::Problem;
using core::settings::Contents;
using core::settings::Values;

namespace {

// skyvane.ini through the system the program runs on: core::settings over PosixSystem.
class SettingsFile : public ::testing::Test {
protected:
    test::TempDir dir;
    os::posix::PosixSystem system;
    Bytes path() const { return dir.filePath(core::settings::fileName); }

    core::Result<Contents, core::settings::Error> load(const Bytes& file)
    {
        return core::settings::load(system, file);
    }
    core::Result<void, core::settings::Error> write(const Bytes& file, const Values& values)
    {
        return core::settings::write(system, file, values);
    }
};

TEST_F(SettingsFile, LoadCreatesAMissingFileEmptyAndNeverTouchesAnExistingOne)
{
    const auto created = load(path());
    ASSERT_TRUE(created);
    EXPECT_FALSE(created.value().target);
    EXPECT_EQ(test::readBytes(path()), "");

    test::writeBytes(path(), "kept\r\n");
    const auto kept = load(path());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept.value().target, "kept");
    EXPECT_EQ(test::readBytes(path()), "kept\r\n");
}

TEST_F(SettingsFile, FailuresNameTheFileAndTheTrueCause)
{
    const Bytes missingFolder = dir.filePath("no such folder/") + core::settings::fileName;
    const auto created = load(missingFolder);
    ASSERT_FALSE(created);
    ASSERT_TRUE(created.error().io);
    EXPECT_EQ(created.error().file, missingFolder);
    EXPECT_EQ(created.error().io->problem, Problem::MissingFolder);
    EXPECT_EQ(created.error().io->path, dir.filePath("no such folder"));
    EXPECT_TRUE(created.error().notCreated);

    ASSERT_EQ(::mkdir(path().c_str(), 0755), 0); // a folder where the file should be
    const auto loaded = load(path());
    ASSERT_FALSE(loaded);
    ASSERT_TRUE(loaded.error().io);
    EXPECT_EQ(loaded.error().file, path());
    EXPECT_EQ(loaded.error().io->problem, Problem::NotRegular);
    EXPECT_EQ(loaded.error().io->kind, core::Kind::Folder);

    const auto written = write(path(), {"t", "10", {}});
    ASSERT_FALSE(written);
    ASSERT_TRUE(written.error().io);
    EXPECT_EQ(written.error().file, path());
    EXPECT_EQ(written.error().io->problem, Problem::NotRegular);
}

// A FIFO as the settings file would block an open for reading until a writer comes.
// A settings file of a terabyte (sparse, or grown so by a runaway writer) is refused by its
// size, before any memory is taken for it; a long list of entries still reads.
TEST_F(SettingsFile, AFileTooLargeToHoldIsRefusedWithoutTakingItsRoom)
{
    for (const std::int64_t size : {std::int64_t{1} << 40, core::largestRead + 1}) {
        SCOPED_TRACE(size);
        test::writeBytes(path(), "");
        ASSERT_EQ(::truncate(path().c_str(), size), 0);
        const auto read = load(path());
        ASSERT_FALSE(read);
        ASSERT_TRUE(read.error().io);
        EXPECT_FALSE(read.error().notCreated);
        EXPECT_EQ(read.error().io->problem, Problem::TooLarge);
        EXPECT_EQ(read.error().io->size, size);
        EXPECT_EQ(read.error().io->path, path());
    }
    Bytes many;
    while (many.size() < (64 << 20))
        many += "/pictures/a panorama of some length.bmp\r\n";
    test::writeBytes(path(), "/t.bmp\r\n10\r\n" + many);
    const auto read = load(path());
    ASSERT_TRUE(read) << test::describe(*read.error().io);
    EXPECT_EQ(read.value().panoramas.size(), many.size() / 41);
}

TEST_F(SettingsFile, AFifoIsRefusedWithoutWaitingForAWriter)
{
    ASSERT_EQ(::mkfifo(path().c_str(), 0600), 0);
    const auto loaded = load(path());
    ASSERT_FALSE(loaded);
    ASSERT_TRUE(loaded.error().io);
    EXPECT_EQ(loaded.error().io->problem, Problem::NotRegular);
    EXPECT_EQ(loaded.error().io->kind, core::Kind::Fifo);
}

TEST_F(SettingsFile, ALinkThatPointsNowhereGetsItsFileCreated)
{
    const Bytes real = dir.filePath("elsewhere.ini");
    ASSERT_EQ(::symlink(real.c_str(), path().c_str()), 0);
    ASSERT_TRUE(load(path()));
    struct stat st {};
    ASSERT_EQ(::lstat(path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(test::readBytes(real), "");
    ASSERT_TRUE(write(path(), {"t", "10", {}}));
    ASSERT_EQ(::lstat(path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(test::readBytes(real), "t\r\n10\r\n");
}

TEST_F(SettingsFile, AHardLinkedFileKeepsItsLinks)
{
    ASSERT_TRUE(write(path(), {"old", "10", {}}));
    const Bytes other = dir.filePath("other name.ini");
    ASSERT_EQ(::link(path().c_str(), other.c_str()), 0);
    const Values values{"new", "5", {"a.bmp"}};
    ASSERT_TRUE(write(path(), values));
    EXPECT_EQ(test::readBytes(other), core::settings::serialise(values));
}

TEST_F(SettingsFile, WriteThenLoadGivesTheSameBytesAndLeavesNoTemporaryFile)
{
    // Bytes that are no UTF-8 (Windows-1252, a lone 0xFF) go to the file and back unchanged.
    const Values values{"/aw/cach\xe9/fall_day1.bmp", "15", {"a.bmp", "\xff.bmp", ""}};
    ASSERT_TRUE(write(path(), values));
    EXPECT_EQ(test::readBytes(path()),
              "/aw/cach\xe9/fall_day1.bmp\r\n15\r\na.bmp\r\n\xff.bmp\r\n\r\n");
    const auto back = load(path());
    ASSERT_TRUE(back);
    EXPECT_EQ(back.value().target, values.target);
    EXPECT_EQ(back.value().panoramas, values.panoramas);
    EXPECT_EQ(test::filesIn(dir.path()), std::vector<Bytes>{core::settings::fileName});
}

TEST_F(SettingsFile, FailedWriteSaysWhyAndLeavesTheOldBytes)
{
    const Bytes old = "old.bmp\r\n10\r\nkeep.bmp\r\n";
    test::writeBytes(path(), old);
    std::optional<core::settings::Error> error;
    {
        const test::FileSizeLimit limit(16);
        const auto written = write(path(), {"a much longer target path.bmp", "10", {"x"}});
        if (!written)
            error = written.error();
    }
    ASSERT_TRUE(error && error->io);
    EXPECT_EQ(error->file, path());
    EXPECT_EQ(error->io->code, EFBIG) << test::describe(*error->io);
    EXPECT_EQ(test::readBytes(path()), old);
    EXPECT_EQ(test::filesIn(dir.path()), std::vector<Bytes>{core::settings::fileName});
}

// A file of one name is replaced by a rename; one of two names is rewritten in place, under a
// lock that the reader waits for. Either way a reader sees one save or the other, whole.
TEST_F(SettingsFile, ReaderNeverSeesAPartialFileWhileAnotherProcessSaves)
{
    const Values first = test::alternatingValues(0);
    const Values second = test::alternatingValues(1);
    for (const bool twoNames : {false, true}) {
        SCOPED_TRACE(twoNames ? "two names, rewritten in place" : "one name, renamed over");
        ASSERT_TRUE(write(path(), first));
        const Bytes other = dir.filePath("second name.ini");
        if (twoNames) {
            ASSERT_EQ(::link(path().c_str(), other.c_str()), 0);
        }
        test::Child writer({SETTINGS_WRITER, path(), "400"});
        ASSERT_TRUE(writer.started());
        int reads = 0;
        for (bool writing = true; writing || reads == 0; ++reads) {
            writing = writer.running();
            const auto result = load(path());
            ASSERT_TRUE(result) << (result.error().io ? test::describe(*result.error().io) : "");
            const Contents& c = result.value();
            const bool isFirst = c.target == first.target && c.interval == first.interval &&
                                 c.panoramas == first.panoramas;
            const bool isSecond = c.target == second.target && c.interval == second.interval &&
                                  c.panoramas == second.panoramas;
            ASSERT_TRUE(isFirst || isSecond)
                << "read " << reads << " saw a mixed or partial file of " << c.panoramas.size()
                << " entries";
        }
        EXPECT_EQ(writer.wait(), 0);
        EXPECT_GT(reads, 1);
        if (twoNames) {
            // Still one file: the saves went in place, as this case means them to.
            EXPECT_EQ(test::readBytes(other), test::readBytes(path()));
            ::unlink(other.c_str());
        }
    }
}

// Two settings windows that save at the same moment: each save succeeds, and the file is the
// one or the other whole.
// A save that rewrites the file in place (it has a second name) killed at any moment: the
// next read finds the old list or the new one whole, never a mix of the two, and nothing of the
// killed save stays behind.
TEST_F(SettingsFile, ASaveInPlaceKilledAtAnyMomentLeavesOneListWhole)
{
    // Lists of a few MiB, so that a kill falls in the middle of a rewrite often.
    Values values[] = {test::alternatingValues(0), test::alternatingValues(1)};
    for (Values& v : values) {
        const std::size_t count = v.panoramas.size();
        for (std::size_t i = count; i < count * 40; ++i)
            v.panoramas.push_back(v.panoramas[i % count] + " " + std::to_string(i));
    }
    const Bytes a = dir.filePath("a.ini"), b = dir.filePath("b.ini");
    ASSERT_TRUE(write(a, values[0]));
    ASSERT_TRUE(write(b, values[1]));
    ASSERT_TRUE(write(path(), values[0]));
    const Bytes other = dir.filePath("second name.ini");
    ASSERT_EQ(::link(path().c_str(), other.c_str()), 0);
    const auto whole = [&](const Contents& c) {
        for (const Values& v : values) {
            if (c.target == v.target && c.interval == v.interval && c.panoramas == v.panoramas)
                return true;
        }
        return false;
    };
    std::mt19937 random(20240607);
    int mixed = 0;
    const int kills = 100;
    for (int kill = 0; kill < kills; ++kill) {
        test::Child writer({SETTINGS_WRITER, path(), "100000", a, b});
        ASSERT_TRUE(writer.started());
        ::usleep(std::uniform_int_distribution<useconds_t>(20000, 80000)(random));
        writer.kill();
        writer.wait();
        const auto read = load(path());
        ASSERT_TRUE(read) << (read.error().io ? test::describe(*read.error().io) : "");
        mixed += whole(read.value()) ? 0 : 1;
    }
    EXPECT_EQ(mixed, 0) << mixed << " of " << kills << " kills left a mixed file";
    EXPECT_EQ(test::readBytes(other), test::readBytes(path())) << "no longer one file";
    EXPECT_EQ(test::filesIn(dir.path()),
              (std::vector<Bytes>{"a.ini", "b.ini", "second name.ini", "skyvane.ini"}));
    // The list of files above holds any journal left beside it (their names are hidden ones);
    // and none is left in the user's own folder either.
    const passwd* user = ::getpwuid(::geteuid());
    const Bytes journals = os::posix::journalFolderUnder(user ? user->pw_dir : "", false);
    for (const Bytes& name : journals.empty() ? std::vector<Bytes>{} : test::filesIn(journals)) {
        struct stat st {};
        ASSERT_EQ(::stat(path().c_str(), &st), 0);
        EXPECT_EQ(name.find("-" + std::to_string(st.st_ino) + "-"), Bytes::npos) << name;
    }
}

TEST_F(SettingsFile, TwoCopiesSavingAtOnceNeverFail)
{
    ASSERT_TRUE(write(path(), test::alternatingValues(0)));
    test::Child one({SETTINGS_WRITER, path(), "1000"});
    test::Child two({SETTINGS_WRITER, path(), "1000"});
    EXPECT_EQ(one.wait(60000), 0);
    EXPECT_EQ(two.wait(60000), 0);
    const Bytes bytes = test::readBytes(path());
    EXPECT_TRUE(bytes == core::settings::serialise(test::alternatingValues(0)) ||
                bytes == core::settings::serialise(test::alternatingValues(1)));
    EXPECT_EQ(test::filesIn(dir.path()), std::vector<Bytes>{core::settings::fileName});
}

} // namespace

// Beside the program, unless a system-wide install put its marker there: then in the user's own
// folder, by the base directory rules, made private where it is missing.
TEST(SettingsFolder, IsTheUsersOwnBesideTheMarkerElseTheProgramFolder)
{
    test::TempDir dir;
    const Bytes program = dir.filePath("lib/skyvane");
    ASSERT_EQ(test::run({"mkdir", "-p", program}), 0);
    const Bytes home = dir.filePath("home");
    const Bytes config = dir.filePath("config");
    const Bytes slashed = config + "//";
    using os::posix::settingsFolderFor;
    EXPECT_EQ(settingsFolderFor(program, config.c_str(), home.c_str()), program);

    test::writeBytes(program + "/per-user-settings", "");
    const struct {
        const char* name;
        const char* configHome;
        Bytes expected;
    } cases[] = {
        {"XDG_CONFIG_HOME", config.c_str(), config + "/skyvane"},
        {"XDG_CONFIG_HOME with a trailing slash", slashed.c_str(), config + "/skyvane"},
        {"no XDG_CONFIG_HOME", nullptr, home + "/.config/skyvane"},
        {"a relative XDG_CONFIG_HOME, which counts as none", "config", home + "/.config/skyvane"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(settingsFolderFor(program, c.configHome, home.c_str()), c.expected);
        struct stat st {};
        ASSERT_EQ(::stat(c.expected.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);
    }
    // A folder that is there keeps its mode.
    ASSERT_EQ(::chmod((config + "/skyvane").c_str(), 0750), 0);
    EXPECT_EQ(settingsFolderFor(program, config.c_str(), home.c_str()), config + "/skyvane");
    struct stat st {};
    ASSERT_EQ(::stat((config + "/skyvane").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u);
}
