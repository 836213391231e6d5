#include "alternating_values.h"
#include "core/settings.h"
#include "os/posix/files.h"
#include "os/posix/journal.h"
#include "os/posix/locate.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <linux/magic.h>
#include <pwd.h>
#include <sched.h>
#include <string>

#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

using namespace skyvane;
using core::Bytes;
using Names = std::vector<Bytes>;

namespace {

Bytes userJournalFolder()
{
    const passwd* user = ::getpwuid(::geteuid());
    return os::posix::journalFolderUnder(user ? user->pw_dir : "", false);
}

// Journals left in a folder.
Names journalsIn(const Bytes& folder)
{
    Names found;
    for (const Bytes& name : folder.empty() ? Names{} : test::filesIn(folder)) {
        if (name.rfind(".skyvane-journal-", 0) == 0)
            found.push_back(name);
    }
    return found;
}

// Text of some size whose every block differs from the next and from the other's.
Bytes text(const char* word, std::size_t size)
{
    Bytes bytes;
    for (int line = 0; bytes.size() < size; ++line)
        bytes += std::string(word) + " line " + std::to_string(line) + "\r\n";
    return bytes.substr(0, size);
}

void writeInPlace(const Bytes& path, const Bytes& bytes)
{
    const os::posix::Fd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
    ASSERT_TRUE(fd.valid()) << path;
    ASSERT_EQ(::pwrite(fd.get(), bytes.data(), bytes.size(), 0),
              static_cast<ssize_t>(bytes.size()));
    ASSERT_EQ(::ftruncate(fd.get(), static_cast<off_t>(bytes.size())), 0);
}

// A rewrite in place that stopped with the file in each state the disk may hold, and files
// that someone else changed since: the next read undoes a mix, keeps a whole old or new file
// and leaves any other change alone, and the journal goes either way. The journal beside the
// file, and in the user's own folder where the file's folder keeps every name.
TEST(Journal, TheNextReadUndoesAMixAndLeavesEveryOtherStateAlone)
{
    const Bytes old = text("old", 3000);
    const Bytes longer = text("new", 5000);
    const Bytes shorter = text("short", 1000);
    enum class Expect { Old, New, Kept };
    const struct {
        const char* name;
        const Bytes& content;
        std::function<Bytes()> state;
        Expect expect;
    } cases[] = {
        {"not begun", longer, [&] { return old; }, Expect::Old},
        {"done", longer, [&] { return longer; }, Expect::New},
        {"done, shorter", shorter, [&] { return shorter; }, Expect::New},
        {"first blocks new", longer, [&] { return longer.substr(0, 1024) + old.substr(1024); },
         Expect::Old},
        {"grown part-way", longer, [&] { return longer.substr(0, 4096); }, Expect::Old},
        {"a block in the middle new", longer,
         [&] { return old.substr(0, 1024) + longer.substr(1024, 512) + old.substr(1536); },
         Expect::Old},
        {"size on the disk before the data", longer,
         [&] { return old + Bytes(4096 - old.size(), '\0'); }, Expect::Old},
        {"shorter, not yet cut", shorter, [&] { return shorter + old.substr(shorter.size()); },
         Expect::Old},
        {"still at the old size, with the new content up to there", longer,
         [&] { return longer.substr(0, old.size()); }, Expect::Old},
        {"shorter, cut in the cache's page but not yet in the size", shorter,
         [&] { return shorter + Bytes(1536 - shorter.size(), '\0') + old.substr(1536); },
         Expect::Old},
        {"edited by hand since", longer, [&] { return Bytes("edited by hand\r\n"); }, Expect::Kept},
        {"edited by hand to the old length", longer, [&] { return text("hand", old.size()); },
         Expect::Kept},
        {"a mix with one byte changed since", longer,
         [&] {
             Bytes mixed = longer.substr(0, 1024) + old.substr(1024);
             mixed[2000] ^= 1;
             return mixed;
         },
         Expect::Kept},
        {"longer than either since", longer, [&] { return longer + "more"; }, Expect::Kept},
    };
    for (const bool beside : {true, false}) {
        SCOPED_TRACE(beside ? "journal beside the file" : "journal in the user's folder");
        test::TempDir dir;
        const Bytes folder = dir.filePath("cache");
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        const Bytes file = folder + "/skyvane.ini";
        test::writeBytes(file, old);
        ASSERT_EQ(::link(file.c_str(), dir.filePath("second name.ini").c_str()), 0);
        std::optional<test::FolderFlag> appendOnly;
        if (!beside) {
            if (::geteuid() != 0)
                GTEST_SKIP() << "needs root to make a folder that keeps every name";
            appendOnly.emplace(folder, FS_APPEND_FL);
            if (!appendOnly->set())
                GTEST_SKIP() << "no folder here can be made append-only";
        }
        const Bytes journals = beside ? folder : userJournalFolder();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            writeInPlace(file, old);
            {
                core::FileResult<os::posix::Place> place = os::posix::locate(file);
                ASSERT_TRUE(place);
                const os::posix::Fd fd(::open(file.c_str(), O_RDWR | O_CLOEXEC));
                ASSERT_FALSE(os::posix::lockToRewrite(fd.get(), file));
                // Kept, and never done: the rewrite ends here.
                core::FileResult<os::posix::Journal> journal = os::posix::Journal::keep(
                    place.value(), fd.get(), os::posix::Content::of(c.content));
                ASSERT_TRUE(journal) << test::describe(journal.error());
            }
            const Bytes journalFolder = beside ? folder : userJournalFolder();
            ASSERT_EQ(journalsIn(journalFolder).size(), 1u) << "no journal in " << journalFolder;
            const Bytes state = c.state();
            writeInPlace(file, state);
            const core::FileResult<Bytes> read = os::posix::readAll(file);
            ASSERT_TRUE(read) << test::describe(read.error());
            const Bytes expected = c.expect == Expect::Old   ? old
                                   : c.expect == Expect::New ? c.content
                                                             : state;
            EXPECT_TRUE(read.value() == expected)
                << "read " << read.value().size() << " bytes, expected " << expected.size();
            EXPECT_TRUE(test::readBytes(file) == expected);
            EXPECT_EQ(journalsIn(journalFolder), Names{});
        }
        EXPECT_EQ(journalsIn(journals), Names{});
    }
}

// What the background copy does for its target when it starts: a mix a killed rewrite left is
// put back, without a read or an update of the file.
TEST(Journal, SettlingAFileUndoesAMixAndLeavesAWholeFileAlone)
{
    const Bytes old = text("old", 3000);
    const Bytes longer = text("new", 5000);
    test::TempDir dir;
    const Bytes file = dir.filePath("fall_day1.bmp");
    test::writeBytes(file, old);
    ASSERT_EQ(::link(file.c_str(), dir.filePath("second name.bmp").c_str()), 0);
    for (const bool mixed : {true, false}) {
        SCOPED_TRACE(mixed ? "a mix" : "the new file whole");
        writeInPlace(file, old);
        {
            core::FileResult<os::posix::Place> place = os::posix::locate(file);
            ASSERT_TRUE(place);
            const os::posix::Fd fd(::open(file.c_str(), O_RDWR | O_CLOEXEC));
            ASSERT_FALSE(os::posix::lockToRewrite(fd.get(), file));
            core::FileResult<os::posix::Journal> journal =
                os::posix::Journal::keep(place.value(), fd.get(), os::posix::Content::of(longer));
            ASSERT_TRUE(journal) << test::describe(journal.error());
        }
        const Bytes state = mixed ? longer.substr(0, 1024) + old.substr(1024) : longer;
        writeInPlace(file, state);
        os::posix::settle(file);
        EXPECT_TRUE(test::readBytes(file) == (mixed ? old : longer));
        EXPECT_EQ(journalsIn(dir.path()), Names{});
    }
}

// The journal's place in the home: private, on a disk, and none where the home is not ours.
TEST(Journal, KeepsItsUserFolderPrivateAndOnADisk)
{
    // The home on a disk: TMPDIR may be a tmpfs, where no journal is kept. The build folder,
    // where the test runs, is on one.
    struct statfs where {};
    if (::statfs(".", &where) != 0 || where.f_type == TMPFS_MAGIC)
        GTEST_SKIP() << "the folder the test runs in is no disk";
    char here[4096];
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    test::TempDir dir{Bytes(here)};
    const Bytes home = dir.filePath("home");
    ASSERT_EQ(::mkdir(home.c_str(), 0755), 0);
    EXPECT_EQ(os::posix::journalFolderUnder(home, false), "") << "made by a mere look";
    const Bytes made = os::posix::journalFolderUnder(home, true);
    EXPECT_EQ(made, home + "/.local/state/skyvane");
    struct stat st {};
    ASSERT_EQ(::stat(made.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(os::posix::journalFolderUnder(home, false), made);
    // Loosened since: not used, nor repaired.
    ASSERT_EQ(::chmod(made.c_str(), 0777), 0);
    EXPECT_EQ(os::posix::journalFolderUnder(home, true), "");
    EXPECT_EQ(os::posix::journalFolderUnder("", true), "");
    EXPECT_EQ(os::posix::journalFolderUnder("relative/home", true), "");
    if (::geteuid() == 0) {
        const Bytes tmpfs = dir.filePath("memory");
        const test::Mount memory(tmpfs, "tmpfs", 1 << 20);
        if (memory.mounted()) {
            EXPECT_EQ(os::posix::journalFolderUnder(tmpfs, true), "")
                << "a home in memory, which a power cut wipes";
        }
    }
}

} // namespace

namespace {

// The file systems of Windows through FUSE, which have no unnamed files: an update and a Save
// by rename, and on NTFS a Save in place of a file with a second name, each whole.
TEST(FuseFileSystem, UpdatesAndSavesWork)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to mount file systems";
    test::TempDir dir;
    const Bytes panoramas[] = {text("sky", 300000), text("storm", 200000)};
    test::writeBytes(dir.filePath("sky.bmp"), panoramas[0]);
    test::writeBytes(dir.filePath("storm.bmp"), panoramas[1]);
    int tried = 0;
    for (const char* type : {"ntfs-3g", "exfat-fuse"}) {
        SCOPED_TRACE(type);
        const test::Mount mount(dir.filePath(type), type, 64 << 20);
        if (!mount.mounted()) {
            std::printf("not tried here: %s: %s\n", type, mount.why().c_str());
            continue;
        }
        ++tried;
        const Bytes target = mount.path() + "/fall_day1.bmp";
        const Bytes settings = mount.path() + "/skyvane.ini";
        test::writeBytes(target, "old");
        for (int i = 0; i < 2; ++i) {
            const core::CopyStatus copied =
                os::posix::copyOver(dir.filePath(i ? "storm.bmp" : "sky.bmp"), target);
            ASSERT_TRUE(copied) << test::describe(copied.error().file);
            EXPECT_TRUE(test::readBytes(target) == panoramas[i]);
        }
        const bool links = ::link(target.c_str(), (mount.path() + "/x").c_str()) == 0;
        ::unlink((mount.path() + "/x").c_str());
        for (const bool secondName : {false, true}) {
            if (secondName && !links)
                continue;
            SCOPED_TRACE(secondName ? "in place" : "by rename");
            test::writeBytes(settings, text("old", 5000));
            if (secondName) {
                ASSERT_EQ(::link(settings.c_str(), (mount.path() + "/second.ini").c_str()), 0);
            }
            const Bytes saved = text("saved", 7000);
            const core::FileStatus written = os::posix::replaceWith(settings, saved);
            ASSERT_TRUE(written) << test::describe(written.error());
            const core::FileResult<Bytes> read = os::posix::readAll(settings);
            ASSERT_TRUE(read) << test::describe(read.error());
            EXPECT_TRUE(read.value() == saved);
            if (secondName) {
                EXPECT_TRUE(test::readBytes(mount.path() + "/second.ini") == saved);
                ::unlink((mount.path() + "/second.ini").c_str());
            }
        }
        Names left = test::filesIn(mount.path());
        EXPECT_EQ(left, (Names{"fall_day1.bmp", "skyvane.ini"}));
    }
    if (tried == 0)
        GTEST_SKIP() << "neither file system could be mounted here";
}

} // namespace

namespace {

// A dead Save's journal while live Saves and reads race for the file: whoever comes first
// undoes the dead one's mix under the lock, and nobody puts anything of it back over a live
// Save's list. Every read is one whole version, and the last Save is what stays.
TEST(Journal, ADeadSavesJournalNeverUndoesALiveSave)
{
    test::TempDir dir;
    const Bytes file = dir.filePath("skyvane.ini");
    const Bytes old = text("old", 30000);
    test::writeBytes(file, old);
    ASSERT_EQ(::link(file.c_str(), dir.filePath("second name.ini").c_str()), 0);
    const Bytes dead = text("dead save", 40000);
    {
        core::FileResult<os::posix::Place> place = os::posix::locate(file);
        ASSERT_TRUE(place);
        const os::posix::Fd fd(::open(file.c_str(), O_RDWR | O_CLOEXEC));
        ASSERT_FALSE(os::posix::lockToRewrite(fd.get(), file));
        ASSERT_TRUE(
            os::posix::Journal::keep(place.value(), fd.get(), os::posix::Content::of(dead)));
    }
    writeInPlace(file, dead.substr(0, 8192) + old.substr(8192));
    const Bytes saves[] = {core::settings::serialise(test::alternatingValues(0)),
                           core::settings::serialise(test::alternatingValues(1))};
    test::Child writer({SETTINGS_WRITER, file, "200"});
    ASSERT_TRUE(writer.started());
    int reads = 0;
    for (bool writing = true; writing; ++reads) {
        writing = writer.running();
        const core::FileResult<Bytes> read = os::posix::readAll(file);
        ASSERT_TRUE(read) << test::describe(read.error());
        const Bytes& now = read.value();
        ASSERT_TRUE(now == old || now == saves[0] || now == saves[1])
            << "read " << reads << " saw " << now.size() << " bytes of no whole version";
    }
    EXPECT_EQ(writer.wait(), 0);
    EXPECT_TRUE(test::readBytes(file) == saves[1]) << "the last Save did not stay";
    EXPECT_EQ(journalsIn(dir.path()), Names{});
}

} // namespace
