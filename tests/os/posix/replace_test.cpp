#include "os/posix/file_system.h"
#include "os/posix/files.h"
#include "os/posix/replace.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <optional>

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace skyvane;
using core::Bytes;
using core::FileError;
using core::Kind;
using core::Problem;
using os::posix::Content;
using os::posix::replaceFile;
using Names = std::vector<Bytes>;

namespace {

constexpr uid_t nobody = 65534;
constexpr gid_t nogroup = 65534;
constexpr gid_t users = 100;

struct stat statOf(const Bytes& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

void make(const Bytes& path, const Bytes& bytes, mode_t mode = 0644)
{
    test::writeBytes(path, bytes, mode);
}

std::optional<FileError> errorOf(const core::FileStatus& status)
{
    if (status)
        return std::nullopt;
    return status.error();
}

// Runs the replacement in a child process with the given user and group, as a copy of the
// program run by that user would; gives its error, if any, as the child reports it.
std::optional<FileError> replaceAs(uid_t uid, gid_t gid, const Bytes& target, const Bytes& bytes)
{
    if (uid == ::geteuid())
        return errorOf(replaceFile(target, Content::of(bytes)));
    int pipe[2];
    if (::pipe(pipe) != 0)
        return FileError{Problem::System, "pipe", errno, {}};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        int report[2] = {-1, 0};
        if (::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0) {
            const auto error = errorOf(replaceFile(target, Content::of(bytes)));
            report[0] = error ? static_cast<int>(error->problem) : -2;
            report[1] = error ? error->code : 0;
        }
        (void)!::write(pipe[1], report, sizeof report);
        ::_exit(0);
    }
    ::close(pipe[1]);
    int report[2] = {-1, 0};
    (void)!::read(pipe[0], report, sizeof report);
    ::close(pipe[0]);
    ::waitpid(child, nullptr, 0);
    if (report[0] == -2)
        return std::nullopt;
    if (report[0] == -1)
        return FileError{Problem::System, "could not become the user", EPERM, {}};
    return FileError{static_cast<Problem>(report[0]), {}, report[1], {}};
}

// Whether a process of that user could reach path at all: not so in a chroot whose root only
// root may enter.
bool reachableAs(uid_t uid, gid_t gid, const Bytes& path)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const bool ok = ::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0 &&
                        ::access(path.c_str(), X_OK) == 0;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class ReplaceFile : public ::testing::Test {
protected:
    test::TempDir dir;
    Bytes path(const Bytes& file) const { return dir.filePath(file); }
    Names files(const Bytes& folder = {}) const
    {
        return test::filesIn(folder.empty() ? dir.path() : path(folder));
    }
};

// What a copy over each kind of target leaves: the content, the names, the owner, the group
// and the mode, or a refusal that names what the target is.
TEST_F(ReplaceFile, ActsOnEachKindOfTargetAsACopyOverItWould)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make files of other owners and devices";
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const Bytes fresh = "the new backdrop";
    struct Case {
        const char* name;
        // Makes the target; returns its path.
        std::function<Bytes()> setUp;
        uid_t user;
        std::optional<Problem> problem;
        Kind kind = Kind::Other;
        // Owner, group and mode the target must keep (when no refusal is expected).
        std::optional<uid_t> owner = {};
        std::optional<gid_t> group = {};
        mode_t mode = 0;
        Bytes otherName = {}; // a second name that must see the new content
    };
    const Case cases[] = {
        {"plain file of ours",
         [&] {
             make(path("plain.bmp"), "old", 0640);
             return path("plain.bmp");
         },
         0,
         {},
         {},
         0,
         0,
         0640},
        {"hard-linked",
         [&] {
             make(path("linked.bmp"), "old");
             ::link(path("linked.bmp").c_str(), path("other.bmp").c_str());
             return path("linked.bmp");
         },
         0,
         {},
         {},
         0,
         0,
         0644,
         path("other.bmp")},
        {"mode 0444, as root",
         [&] {
             make(path("ro.bmp"), "old", 0444);
             return path("ro.bmp");
         },
         0,
         {},
         {},
         0,
         0,
         0444},
        {"group-shared in a shared folder of another owner",
         [&] {
             ::mkdir(path("shared").c_str(), 0755);
             ::chmod(path("shared").c_str(), 01777);
             make(path("shared/group.bmp"), "old", 0664);
             ::chown(path("shared/group.bmp").c_str(), 0, users);
             ::chmod(path("shared/group.bmp").c_str(), 0666);
             return path("shared/group.bmp");
         },
         nobody,
         {},
         {},
         0,
         users,
         0666},
        {"writable file in a folder that takes no new files",
         [&] {
             ::mkdir(path("closed").c_str(), 0755);
             make(path("closed/open.bmp"), "old", 0666);
             ::chmod(path("closed").c_str(), 0555);
             return path("closed/open.bmp");
         },
         nobody,
         {},
         {},
         0,
         0,
         0666},
        {"file of another user's own",
         [&] {
             ::mkdir(path("theirs").c_str(), 0755);
             ::chown(path("theirs").c_str(), nobody, nogroup);
             make(path("theirs/own.bmp"), "old", 0600);
             ::chown(path("theirs/own.bmp").c_str(), nobody, nogroup);
             return path("theirs/own.bmp");
         },
         nobody,
         {},
         {},
         nobody,
         nogroup,
         0600},
        {"device",
         [&] {
             ::mknod(path("null").c_str(), S_IFCHR | 0666, makedev(1, 3));
             return path("null");
         },
         0, Problem::NotRegular, Kind::CharDevice},
        {"FIFO",
         [&] {
             ::mkfifo(path("fifo").c_str(), 0666);
             return path("fifo");
         },
         0, Problem::NotRegular, Kind::Fifo},
        {"folder",
         [&] {
             ::mkdir(path("folder").c_str(), 0755);
             return path("folder");
         },
         0, Problem::NotRegular, Kind::Folder},
        {"loop of symbolic links",
         [&] {
             ::symlink(path("loop-b").c_str(), path("loop-a").c_str());
             ::symlink(path("loop-a").c_str(), path("loop-b").c_str());
             return path("loop-a");
         },
         0, Problem::LinkLoop},
        {"missing", [&] { return path("missing.bmp"); }, 0, {}, {}, {}, {}, 0},
    };
    const bool othersReach = reachableAs(nobody, nogroup, dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.user != 0 && !othersReach) {
            std::printf("not tried here, where the user nobody cannot reach %s: %s\n",
                        dir.path().c_str(), c.name);
            continue;
        }
        const Bytes target = c.setUp();
        struct stat before {};
        ::lstat(target.c_str(), &before);
        const auto error = replaceAs(c.user, c.user == 0 ? 0 : nogroup, target, fresh);
        if (c.problem) {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->problem, *c.problem);
            if (c.problem == Problem::NotRegular && c.user == 0) {
                EXPECT_EQ(error->kind, c.kind);
            }
            EXPECT_EQ(statOf(target).st_mode & S_IFMT, before.st_mode & S_IFMT)
                << "the target is no longer what it was";
            continue;
        }
        ASSERT_FALSE(error) << test::describe(*error);
        EXPECT_EQ(test::readBytes(target), fresh);
        const struct stat after = statOf(target);
        if (c.owner) {
            EXPECT_EQ(after.st_uid, *c.owner);
        }
        if (c.group) {
            EXPECT_EQ(after.st_gid, *c.group);
        }
        if (c.mode) {
            EXPECT_EQ(after.st_mode & 07777, c.mode);
        }
        if (!c.otherName.empty()) {
            EXPECT_EQ(test::readBytes(c.otherName), fresh);
            EXPECT_EQ(after.st_nlink, 2u);
        }
        for (const Bytes& file : test::filesIn(target.substr(0, target.rfind('/'))))
            EXPECT_EQ(file.find(".skyvane-"), Bytes::npos) << "left behind: " << file;
    }
}

TEST_F(ReplaceFile, NamesTheTrueCauseOfABadPath)
{
    make(path("t.bmp"), "a file");
    const struct {
        const char* name;
        Bytes target;
        Problem problem;
        Bytes about;
    } cases[] = {
        {"missing folder", path("nowhere/t.bmp"), Problem::MissingFolder, path("nowhere")},
        {"a file used as a folder", path("t.bmp/"), Problem::NotAFolder, path("t.bmp")},
        {"a file inside a file", path("t.bmp/x.bmp"), Problem::NotAFolder, path("t.bmp")},
        {"NUL in the path", path("a") + '\0' + "b.bmp", Problem::NulInPath, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes content = "x";
        const auto error = errorOf(replaceFile(c.target, Content::of(content)));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->problem, c.problem) << test::describe(*error);
        if (!c.about.empty()) {
            EXPECT_EQ(error->path, c.about);
        }
        EXPECT_EQ(test::readBytes(path("t.bmp")), "a file");
    }
}

TEST_F(ReplaceFile, CopiesAFileByteForByteThroughTheKernelAndLeavesNothingBeside)
{
    Bytes big(9 * 1024 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>((i * 7919) >> 3);
    make(path("sunset.bmp"), big);
    make(path("fall_day1.bmp"), "old backdrop");
    for (const char* target : {"fall_day1.bmp", "new.bmp"}) {
        SCOPED_TRACE(target);
        auto source = os::posix::openSource(path("sunset.bmp"));
        ASSERT_TRUE(source);
        ASSERT_TRUE(replaceFile(path(target),
                                Content::ofFile(source.value().fd.get(), source.value().size)));
        EXPECT_EQ(test::readBytes(path(target)), big);
    }
    EXPECT_EQ(test::readBytes(path("sunset.bmp")), big);
    EXPECT_EQ(files(), (Names{"fall_day1.bmp", "new.bmp", "sunset.bmp"}));
}

TEST_F(ReplaceFile, WritesThroughASymbolicLinkAndKeepsTheLink)
{
    ASSERT_EQ(::mkdir(path("cache").c_str(), 0755), 0);
    make(path("cache/fall_day1.bmp"), "old");
    ASSERT_EQ(::symlink(path("cache/fall_day1.bmp").c_str(), path("link.bmp").c_str()), 0);
    const Bytes content = "sky";
    ASSERT_TRUE(replaceFile(path("link.bmp"), Content::of(content)));
    EXPECT_TRUE(S_ISLNK(statOf(path("link.bmp")).st_mode));
    EXPECT_EQ(test::readBytes(path("cache/fall_day1.bmp")), content);
    EXPECT_EQ(files("cache"), Names{"fall_day1.bmp"});
}

// Full disk and size limit alike: the old file whole, nothing beside it, the system's words.
TEST_F(ReplaceFile, AWriteThatCannotFinishLeavesTheOldFileWhole)
{
    const Bytes old(4000, 'o');
    make(path("plain.bmp"), old);
    make(path("linked.bmp"), old);
    ASSERT_EQ(::link(path("linked.bmp").c_str(), path("second.bmp").c_str()), 0);
    const Bytes content(10000, 'n');
    for (const char* target : {"plain.bmp", "linked.bmp", "brand-new.bmp"}) {
        SCOPED_TRACE(target);
        std::optional<FileError> error;
        {
            const test::FileSizeLimit limit(5000);
            error = errorOf(replaceFile(path(target), Content::of(content)));
        }
        ASSERT_TRUE(error);
        EXPECT_EQ(error->problem, Problem::System);
        EXPECT_EQ(error->code, EFBIG) << test::describe(*error);
        EXPECT_EQ(error->reason, std::strerror(EFBIG));
        if (Bytes(target) != "brand-new.bmp") {
            EXPECT_EQ(test::readBytes(path(target)), old);
        }
    }
    EXPECT_EQ(files(), (Names{"linked.bmp", "plain.bmp", "second.bmp"}));
}

TEST_F(ReplaceFile, PartFilesOfAKilledCopyAreRemovedAndLiveOnesKept)
{
    make(path("fall_day1.bmp"), "old");
    make(path("fall_day1.bmp.skyvane-part-dead"), "half a bitm");
    make(path("fall_day1.bmp.skyvane-part-live"), "being written");
    os::posix::Fd live(::open(path("fall_day1.bmp.skyvane-part-live").c_str(), O_RDONLY));
    ASSERT_EQ(::flock(live.get(), LOCK_EX), 0);
    const Bytes content = "sky";
    ASSERT_TRUE(replaceFile(path("fall_day1.bmp"), Content::of(content)));
    EXPECT_EQ(test::readBytes(path("fall_day1.bmp")), content);
    EXPECT_EQ(files(), (Names{"fall_day1.bmp", "fall_day1.bmp.skyvane-part-live"}));
}

// copyOver, the panorama update: which side failed, and the old target kept.
class CopyOver : public ::testing::Test {
protected:
    test::TempDir dir;
    Bytes path(const Bytes& name) const { return dir.filePath(name); }
    void make(const Bytes& name, const Bytes& bytes) { test::writeBytes(path(name), bytes); }
};

TEST_F(CopyOver, CopiesTheSourceOverTheTarget)
{
    make("sky.bmp", "sky");
    make("fall_day1.bmp", "old backdrop");
    ASSERT_TRUE(os::posix::copyOver(path("sky.bmp"), path("fall_day1.bmp")));
    EXPECT_EQ(test::readBytes(path("fall_day1.bmp")), "sky");
    EXPECT_EQ(test::readBytes(path("sky.bmp")), "sky");
    EXPECT_EQ(test::filesIn(dir.path()), (Names{"fall_day1.bmp", "sky.bmp"}));
}

// A FIFO would block the open for reading until a writer came, and a device such as /dev/zero
// would never end: neither is opened for reading.
TEST_F(CopyOver, RefusesASourceThatIsNotARegularFileAndKeepsTheOldTarget)
{
    using Cause = core::CopyError::Cause;
    make("fall_day1.bmp", "old backdrop");
    ASSERT_EQ(::mkdir(path("a folder").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(path("fifo.bmp").c_str(), 0600), 0);
    const struct {
        const char* name;
        Bytes source;
        Problem problem;
        Kind kind;
    } cases[] = {
        {"FIFO", path("fifo.bmp"), Problem::NotRegular, Kind::Fifo},
        {"device", "/dev/zero", Problem::NotRegular, Kind::CharDevice},
        {"folder", path("a folder"), Problem::NotRegular, Kind::Folder},
        {"missing", path("nowhere.bmp"), Problem::System, Kind::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const core::CopyStatus copied = os::posix::copyOver(c.source, path("fall_day1.bmp"));
        ASSERT_FALSE(copied);
        const core::CopyError& error = copied.error();
        EXPECT_EQ(error.cause, Cause::Source);
        EXPECT_EQ(error.source, c.source);
        EXPECT_EQ(error.target, path("fall_day1.bmp"));
        EXPECT_EQ(error.file.problem, c.problem) << test::describe(error.file);
        EXPECT_EQ(error.file.kind, c.kind);
        EXPECT_EQ(error.file.path, c.source);
        if (c.problem == Problem::System) {
            EXPECT_EQ(error.file.code, ENOENT);
            EXPECT_EQ(error.file.reason, std::strerror(ENOENT));
        }
        EXPECT_EQ(test::readBytes(path("fall_day1.bmp")), "old backdrop");
    }
}

TEST_F(CopyOver, ATargetThatCannotBeReplacedIsTheTargetsFault)
{
    make("sky.bmp", "sky");
    const core::CopyStatus copied =
        os::posix::copyOver(path("sky.bmp"), path("no such folder/fall_day1.bmp"));
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error().cause, core::CopyError::Cause::Target);
    EXPECT_EQ(copied.error().file.problem, Problem::MissingFolder);
    EXPECT_EQ(copied.error().file.path, path("no such folder"));
}

TEST_F(CopyOver, TargetAsItsOwnSourceStaysIntact)
{
    make("fall_day1.bmp", "backdrop bytes");
    ASSERT_TRUE(os::posix::copyOver(path("fall_day1.bmp"), path("fall_day1.bmp")));
    EXPECT_EQ(test::readBytes(path("fall_day1.bmp")), "backdrop bytes");
    EXPECT_EQ(test::filesIn(dir.path()), Names{"fall_day1.bmp"});
}

} // namespace
