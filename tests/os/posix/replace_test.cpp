#include "os/posix/files.h"
#include "os/posix/replace.h"
#include "os/posix/source.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <linux/fs.h>
#include <map>
#include <memory>
#include <optional>
#include <sched.h>
#include <utility>

#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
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

// Every extended attribute of a file (its ACL among them), name and value.
std::map<Bytes, Bytes> attributesOf(const Bytes& path)
{
    std::map<Bytes, Bytes> attributes;
    Bytes names(65536, '\0');
    const ssize_t size = ::llistxattr(path.c_str(), names.data(), names.size());
    for (ssize_t start = 0; start < size;) {
        const Bytes name(names.data() + start);
        Bytes value(65536, '\0');
        const ssize_t got = ::lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
        attributes[name] = got >= 0 ? value.substr(0, static_cast<std::size_t>(got)) : "?";
        start += static_cast<ssize_t>(name.size()) + 1;
    }
    return attributes;
}

// An access ACL in the kernel's form: owner rw-, the user nobody rw-, the group r--, the mask
// rw- (which the mode's group bits then show), others none.
Bytes aclWithNobody()
{
    const std::uint32_t header = 2;
    const struct {
        std::uint16_t tag, perm;
        std::uint32_t id;
    } entries[] = {
        {0x01, 6, ~0u}, {0x02, 6, nobody}, {0x04, 4, ~0u}, {0x10, 6, ~0u}, {0x20, 0, ~0u}};
    Bytes acl(reinterpret_cast<const char*>(&header), sizeof header);
    for (const auto& e : entries) {
        acl.append(reinterpret_cast<const char*>(&e.tag), 2);
        acl.append(reinterpret_cast<const char*>(&e.perm), 2);
        acl.append(reinterpret_cast<const char*>(&e.id), 4);
    }
    return acl;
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
        int code = 0;         // the errno value of a refusal, where it matters
        Bytes untouched = {}; // a file that must keep its content "old", refused or not
    };
    const Bytes longName(250, 'n');
    // Folders of 200 bytes a name down to a file whose path is 4,090 bytes long.
    const auto deepPath = [&] {
        Bytes folder = dir.path();
        while (folder.size() + 1 + 200 + 1 + 10 <= 4090) {
            folder += '/' + Bytes(200, 'd');
            ::mkdir(folder.c_str(), 0755);
        }
        return folder + '/' + Bytes(4090 - folder.size() - 1, 'f');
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
        // The user nobody has no home: nowhere on a disk to keep the rewrite's journal.
        {"writable file in a folder that takes no new files, of a user without a home",
         [&] {
             ::mkdir(path("closed").c_str(), 0755);
             make(path("closed/open.bmp"), "old", 0666);
             ::chmod(path("closed").c_str(), 0555);
             return path("closed/open.bmp");
         },
         nobody,
         Problem::Unprotected,
         Kind::Other,
         {},
         {},
         0,
         {},
         0,
         path("closed/open.bmp")},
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
        {"a link planted by another user in a shared sticky folder",
         [&] {
             ::mkdir(path("sticky").c_str(), 0755);
             ::chmod(path("sticky").c_str(), 01777);
             make(path("notes.txt"), "old", 0644);
             ::symlink(path("notes.txt").c_str(), path("sticky/fall_day1.bmp").c_str());
             ::lchown(path("sticky/fall_day1.bmp").c_str(), nobody, nogroup);
             return path("sticky/fall_day1.bmp");
         },
         0,
         Problem::ForeignLink,
         {},
         {},
         {},
         0,
         {},
         EACCES,
         path("notes.txt")},
        {"a link of the sticky folder's owner, followed for another user",
         [&] {
             ::mkdir(path("sticky2").c_str(), 0755);
             ::chmod(path("sticky2").c_str(), 01777);
             make(path("sticky2/backdrop.bmp"), "old", 0666);
             ::symlink(path("sticky2/backdrop.bmp").c_str(), path("sticky2/link.bmp").c_str());
             return path("sticky2/link.bmp");
         },
         nobody,
         {},
         {},
         0,
         0,
         0666},
        {"a file with an ACL and a user attribute",
         [&] {
             make(path("acl.bmp"), "old", 0640);
             const Bytes acl = aclWithNobody();
             const bool set = ::setxattr(path("acl.bmp").c_str(), "system.posix_acl_access",
                                         acl.data(), acl.size(), 0) == 0 &&
                              ::setxattr(path("acl.bmp").c_str(), "user.tag", "sky", 3, 0) == 0;
             return set ? path("acl.bmp") : Bytes();
         },
         0,
         {},
         {},
         0,
         0,
         0660},
        {"the user's own file of mode 0444",
         [&] {
             ::mkdir(path("mine").c_str(), 0755);
             ::chown(path("mine").c_str(), nobody, nogroup);
             make(path("mine/ro.bmp"), "old", 0444);
             ::chown(path("mine/ro.bmp").c_str(), nobody, nogroup);
             return path("mine/ro.bmp");
         },
         nobody,
         Problem::System,
         {},
         {},
         {},
         0,
         {},
         EACCES,
         path("mine/ro.bmp")},
        {"a name of 250 bytes",
         [&] {
             make(path(longName), "old", 0644);
             return path(longName);
         },
         0,
         {},
         {},
         0,
         0,
         0644},
        {"a path of 4,090 bytes",
         [&] {
             const Bytes deep = deepPath();
             EXPECT_EQ(deep.size(), 4090u);
             make(deep, "old", 0644);
             return deep;
         },
         0,
         {},
         {},
         0,
         0,
         0644},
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
        if (target.empty()) {
            std::printf("not tried here, where %s cannot have ACLs or user attributes: %s\n",
                        dir.path().c_str(), c.name);
            continue;
        }
        struct stat before {};
        ::lstat(target.c_str(), &before);
        const std::map<Bytes, Bytes> attributes = attributesOf(target);
        const auto error = replaceAs(c.user, c.user == 0 ? 0 : nogroup, target, fresh);
        if (!c.untouched.empty()) {
            EXPECT_EQ(test::readBytes(c.untouched), "old");
        }
        if (c.problem) {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->problem, *c.problem);
            if (c.problem == Problem::NotRegular && c.user == 0) {
                EXPECT_EQ(error->kind, c.kind);
            }
            if (c.code) {
                EXPECT_EQ(error->code, c.code);
            }
            EXPECT_EQ(statOf(target).st_mode & S_IFMT, before.st_mode & S_IFMT)
                << "the target is no longer what it was";
            continue;
        }
        ASSERT_FALSE(error) << test::describe(*error);
        EXPECT_EQ(test::readBytes(target), fresh);
        struct stat after {};
        ASSERT_EQ(::stat(target.c_str(), &after), 0);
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
        EXPECT_EQ(attributesOf(target), attributes) << "the ACL or the attributes changed";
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
        // Beyond what the file system takes: the name itself is at fault, not its folder.
        {"a name of 256 bytes", path(Bytes(256, 'n')), Problem::System, path(Bytes(256, 'n'))},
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
        ASSERT_TRUE(replaceFile(path(target), Content::ofFile(source.value())));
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

// Targets that a new file could never be renamed over, which cp writes all the same: in a
// folder that keeps every name (append-only, immutable), and a bind-mounted file. Each is
// rewritten in place, update after update, and nothing is left beside it.
TEST_F(ReplaceFile, WhereNoRenameCanWorkTheTargetIsRewrittenInPlace)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to set folder attributes and to mount";
    // Sets a folder's attribute flag for its lifetime, and clears it again whatever happens.
    struct Attribute {
        Bytes folder;
        int flag;
        bool set = false;
        Attribute(Bytes folder, int flag) : folder(std::move(folder)), flag(flag)
        {
            os::posix::Fd fd(::open(this->folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            int flags = 0;
            set = ::ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) == 0 &&
                  (flags |= flag, ::ioctl(fd.get(), FS_IOC_SETFLAGS, &flags) == 0);
        }
        ~Attribute()
        {
            os::posix::Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            int flags = 0;
            if (set && ::ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~flag;
                ::ioctl(fd.get(), FS_IOC_SETFLAGS, &flags);
            }
        }
    };
    ASSERT_EQ(::mkdir(path("pictures").c_str(), 0755), 0);
    const Bytes pictures[] = {path("pictures/one.bmp"), path("pictures/two.bmp"),
                              path("pictures/three.bmp")};
    for (const Bytes& picture : pictures)
        make(picture, "a picture named " + picture);
    const auto updatesInPlace = [&](const Bytes& folder, bool missing) {
        const Bytes target = folder + "/fall_day1.bmp";
        for (const Bytes& picture : pictures) {
            const core::CopyStatus copied = os::posix::copyOver(picture, target);
            ASSERT_TRUE(copied) << test::describe(copied.error().file);
            EXPECT_EQ(test::readBytes(target), test::readBytes(picture));
        }
        EXPECT_EQ(test::filesIn(folder), Names{"fall_day1.bmp"}) << (missing ? "made new" : "");
    };
    for (const auto& [name, flag] :
         {std::pair{"append-only", FS_APPEND_FL}, std::pair{"immutable", FS_IMMUTABLE_FL}}) {
        for (const bool missing : {false, true}) {
            if (missing && flag == FS_IMMUTABLE_FL)
                continue; // takes no new file at all
            SCOPED_TRACE(std::string(name) + (missing ? ", no target yet" : ""));
            const Bytes folder = path(std::string(name) + (missing ? "-new" : ""));
            ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
            if (!missing)
                make(folder + "/fall_day1.bmp", "old");
            const Attribute attribute(folder, flag);
            if (!attribute.set) {
                std::printf("not tried here, where the folder cannot be made %s\n", name);
                continue;
            }
            updatesInPlace(folder, missing);
        }
    }

    SCOPED_TRACE("bind-mounted file");
    ASSERT_EQ(::mkdir(path("cache").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(path("elsewhere").c_str(), 0755), 0);
    make(path("cache/fall_day1.bmp"), "under the mount");
    make(path("elsewhere/backdrop.bmp"), "old");
    if (test::run(
            {"mount", "--bind", path("elsewhere/backdrop.bmp"), path("cache/fall_day1.bmp")}) != 0)
        GTEST_SKIP() << "a file cannot be bind-mounted here";
    struct Unmount {
        Bytes at;
        ~Unmount() { test::run({"umount", at}); }
    } unmount{path("cache/fall_day1.bmp")};
    updatesInPlace(path("cache"), false);
    EXPECT_EQ(test::readBytes(path("elsewhere/backdrop.bmp")), test::readBytes(pictures[2]));
}

// A target with a second name is rewritten in place under a lock, which another program may
// hold too: the refusal says who holds it, a copy of ours or another program.
TEST_F(ReplaceFile, ALockOnTheTargetIsNamedByWhoHoldsIt)
{
    make(path("fall_day1.bmp"), "old");
    ASSERT_EQ(::link(path("fall_day1.bmp").c_str(), path("second.bmp").c_str()), 0);
    for (const bool ours : {false, true}) {
        SCOPED_TRACE(ours ? "a copy of ours" : "another program");
        os::posix::Fd holder(::open(path("fall_day1.bmp").c_str(), O_RDWR | O_CLOEXEC));
        ASSERT_EQ(::flock(holder.get(), LOCK_EX), 0);
        if (ours)
            os::posix::markAsOurs(holder.get(), true);
        const auto error = errorOf(replaceFile(path("fall_day1.bmp"), Content::of("new")));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->problem, ours ? Problem::Busy : Problem::LockedByOther)
            << test::describe(*error);
        EXPECT_EQ(test::readBytes(path("fall_day1.bmp")), "old");
    }
    // A whole-file lock of fcntl is another program's too, though it covers our mark.
    os::posix::Fd holder(::open(path("fall_day1.bmp").c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_EQ(::flock(holder.get(), LOCK_EX), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        const int fd = ::open(path("second.bmp").c_str(), O_RDWR | O_CLOEXEC);
        ::fcntl(fd, F_SETLK, &whole);
        ::pause();
        ::_exit(0);
    }
    ::usleep(100000);
    const auto error = errorOf(replaceFile(path("fall_day1.bmp"), Content::of("new")));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->problem, Problem::LockedByOther) << test::describe(*error);
    holder.reset();
    // Once nobody holds it, the rewrite takes the lock and goes on.
    ASSERT_TRUE(replaceFile(path("fall_day1.bmp"), Content::of("new")));
    EXPECT_EQ(test::readBytes(path("second.bmp")), "new");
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
    // A shell's <(...) names such a pipe: /dev/fd/63, a link of /proc whose words are no path.
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const os::posix::Fd reading(pipe[0]), writing(pipe[1]);
    const Bytes pipeByName = "/proc/self/fd/" + std::to_string(reading.get());
    const struct {
        const char* name;
        Bytes source;
        Problem problem;
        Kind kind;
    } cases[] = {
        {"FIFO", path("fifo.bmp"), Problem::NotRegular, Kind::Fifo},
        {"pipe by its name in /proc", pipeByName, Problem::NotRegular, Kind::Fifo},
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

// /proc and /sys files say their size is 0 and have content: the copy takes what reading gives
// until its end, as cp does, by either way of replacing the target. An empty file stays empty.
TEST_F(CopyOver, ASourceThatSaysItHasNoSizeIsCopiedToItsEnd)
{
    const Bytes version = test::readBytes("/proc/version");
    ASSERT_FALSE(version.empty());
    struct stat st {};
    ASSERT_EQ(::stat("/proc/version", &st), 0);
    ASSERT_EQ(st.st_size, 0) << "/proc/version says it has a size here";
    make("empty.bmp", "");
    for (const bool secondName : {false, true}) {
        SCOPED_TRACE(secondName ? "rewritten in place" : "renamed over");
        make("fall_day1.bmp", "old backdrop");
        if (secondName) {
            ASSERT_EQ(::link(path("fall_day1.bmp").c_str(), path("second.bmp").c_str()), 0);
        }
        const core::CopyStatus copied = os::posix::copyOver("/proc/version", path("fall_day1.bmp"));
        ASSERT_TRUE(copied) << test::describe(copied.error().file);
        EXPECT_EQ(test::readBytes(path("fall_day1.bmp")), version);
        ASSERT_TRUE(os::posix::copyOver(path("empty.bmp"), path("fall_day1.bmp")));
        EXPECT_EQ(test::readBytes(path("fall_day1.bmp")), "");
        if (secondName) {
            EXPECT_EQ(statOf(path("second.bmp")).st_ino, statOf(path("fall_day1.bmp")).st_ino);
            ::unlink(path("second.bmp").c_str());
        }
    }
    EXPECT_EQ(test::filesIn(dir.path()), (Names{"empty.bmp", "fall_day1.bmp"}));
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

namespace {

// A source that is cut short, grows, or is rewritten between its open and the end of the copy
// would leave a mix of two files: the replacement fails, and on the rename path the old target
// stays as it was.
TEST_F(ReplaceFile, ASourceThatChangesWhileCopiedFailsTheReplacement)
{
    const Bytes source(1 << 20, 's');
    const struct {
        const char* name;
        std::function<void(const Bytes&)> change;
    } changes[] = {
        {"truncated", [](const Bytes& file) { ::truncate(file.c_str(), 1 << 19); }},
        {"grown",
         [](const Bytes& file) {
             const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND);
             (void)!::write(fd, "more", 4);
             ::close(fd);
         }},
        {"rewritten",
         [](const Bytes& file) {
             const timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
             ::utimensat(AT_FDCWD, file.c_str(), times, 0);
         }},
    };
    for (const auto& change : changes) {
        for (const bool twoNames : {false, true}) {
            SCOPED_TRACE(std::string(change.name) + (twoNames ? ", in place" : ", by rename"));
            make(path("sunset.bmp"), source);
            make(path("fall_day1.bmp"), "old backdrop");
            if (twoNames) {
                ASSERT_EQ(::link(path("fall_day1.bmp").c_str(), path("other.bmp").c_str()), 0);
            }
            auto opened = os::posix::openSource(path("sunset.bmp"));
            ASSERT_TRUE(opened);
            change.change(path("sunset.bmp"));
            const auto error =
                errorOf(replaceFile(path("fall_day1.bmp"), Content::ofFile(opened.value())));
            ASSERT_TRUE(error);
            EXPECT_EQ(error->problem, Problem::Changed) << test::describe(*error);
            if (!twoNames) {
                EXPECT_EQ(test::readBytes(path("fall_day1.bmp")), "old backdrop");
            }
            EXPECT_EQ(files(), twoNames ? (Names{"fall_day1.bmp", "other.bmp", "sunset.bmp"})
                                        : (Names{"fall_day1.bmp", "sunset.bmp"}));
            ::unlink(path("other.bmp").c_str());
        }
    }
}

// In a chroot or sandbox without /proc an unnamed new file cannot be given a name: the
// replacement takes a named part file instead, and leaves nothing beside.
TEST_F(ReplaceFile, WorksWithoutProc)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to hide /proc in a mount namespace of its own";
    make(path("fall_day1.bmp"), "old");
    // 2: no namespace could be made; 1: the replacement failed.
    const pid_t child = ::fork();
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
            ::_exit(2);
        if (::access("/proc/self/fd", F_OK) == 0)
            ::_exit(2);
        const Bytes content = "sky";
        const bool replaced = replaceFile(path("fall_day1.bmp"), Content::of(content)) &&
                              replaceFile(path("new.bmp"), Content::of(content));
        ::_exit(replaced ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        GTEST_SKIP() << "no mount namespace without /proc can be made here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(test::readBytes(path("fall_day1.bmp")), "sky");
    EXPECT_EQ(test::readBytes(path("new.bmp")), "sky");
    EXPECT_EQ(files(), (Names{"fall_day1.bmp", "new.bmp"}));
}

// Two background copies of different folders (sharing no registry) that replace one target
// at the same moment, again and again: neither may fail, and the target is always one of the
// two panoramas whole.
TEST_F(ReplaceFile, TwoCopiesReplacingOneTargetNeverFail)
{
    const Bytes sky(300000, 'a');
    const Bytes storm(200000, 'b');
    make(path("sky.bmp"), sky);
    make(path("storm.bmp"), storm);
    make(path("fall_day1.bmp"), sky);
    constexpr int rounds = 3000;
    std::vector<std::unique_ptr<test::Child>> copies;
    for (const char* source : {"sky.bmp", "storm.bmp"})
        copies.push_back(std::make_unique<test::Child>(std::vector<std::string>{
            COPY_LOOP, path(source), path("fall_day1.bmp"), std::to_string(rounds)}));
    int reads = 0;
    while (copies[0]->running() || copies[1]->running()) {
        const Bytes seen = test::readBytes(path("fall_day1.bmp"));
        ASSERT_TRUE(seen == sky || seen == storm)
            << "read " << reads << " saw " << seen.size() << " bytes of a mix";
        ++reads;
    }
    for (auto& copy : copies) {
        EXPECT_EQ(copy->readLine(1000), "failures 0");
        EXPECT_EQ(copy->wait(), 0);
    }
    EXPECT_GT(reads, 0);
    EXPECT_EQ(files(), (Names{"fall_day1.bmp", "sky.bmp", "storm.bmp"}));
}

// A file system that can reserve no room (ext2, FUSE exFAT) and a small tmpfs, each nearly
// full. Where the new file has no room beside the old one, the target is rewritten in place,
// as cp would; where the disk cannot take the new content at all, the old stays whole.
TEST(SmallFileSystem, ReplacesWhereCpWouldAndNeverLeavesHalfAFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to mount file systems";
    test::TempDir dir;
    const struct {
        const char* name;
        std::vector<std::string> make;  // with the image's path appended, if any
        std::vector<std::string> mount; // with the mount point appended
    } systems[] = {
        {"ext2, without fallocate", {"mkfs.ext2", "-q", "-F"}, {"mount", "-o", "loop"}},
        {"tmpfs of 8 MiB", {}, {"mount", "-t", "tmpfs", "-o", "size=8m", "none"}},
    };
    int tried = 0;
    for (const auto& system : systems) {
        SCOPED_TRACE(system.name);
        const Bytes image = dir.filePath("image");
        const Bytes mountPoint = dir.filePath("mnt");
        ::mkdir(mountPoint.c_str(), 0755);
        std::vector<std::string> mount = system.mount;
        if (!system.make.empty()) {
            ::truncate(image.c_str(), 0);
            test::writeBytes(image, "");
            ::truncate(image.c_str(), 8 << 20);
            std::vector<std::string> make = system.make;
            make.push_back(image);
            mount.push_back(image);
            if (!test::onPath(make[0]) || test::run(make) != 0) {
                std::printf("not tried here, where %s cannot be made: %s\n", make[0].c_str(),
                            system.name);
                continue;
            }
        }
        mount.push_back(mountPoint);
        if (test::run(mount) != 0) {
            std::printf("not tried here, where it cannot be mounted: %s\n", system.name);
            continue;
        }
        ++tried;
        const auto at = [&](const char* name) { return mountPoint + '/' + name; };
        struct statvfs fs {};
        ASSERT_EQ(::statvfs(mountPoint.c_str(), &fs), 0);
        const auto freeRoom = [&] {
            ::statvfs(mountPoint.c_str(), &fs);
            return static_cast<std::size_t>(fs.f_bfree * fs.f_frsize);
        };
        // Room for one copy of the backdrop but not for two.
        const std::size_t size = freeRoom() * 6 / 10 / 4096 * 4096;
        make(at("fall_day1.bmp"), Bytes(size, 'o'));
        make(dir.filePath("sky.bmp"), Bytes(size, 'n'));
        ASSERT_LT(freeRoom(), size);
        const core::CopyStatus copied =
            os::posix::copyOver(dir.filePath("sky.bmp"), at("fall_day1.bmp"));
        EXPECT_TRUE(copied) << test::describe(copied.error().file);
        EXPECT_EQ(test::readBytes(at("fall_day1.bmp")), Bytes(size, 'n'));

        // A file of two names in place, with more content than the disk can take.
        make(at("linked.bmp"), Bytes(4096, 'o'));
        ASSERT_EQ(::link(at("linked.bmp").c_str(), at("second.bmp").c_str()), 0);
        const Bytes tooBig(freeRoom() + (1 << 20), 'n');
        const auto error = errorOf(replaceFile(at("linked.bmp"), Content::of(tooBig)));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, ENOSPC) << test::describe(*error);
        EXPECT_EQ(test::readBytes(at("second.bmp")), Bytes(4096, 'o'));
        Names left = test::filesIn(mountPoint);
        left.erase(std::remove(left.begin(), left.end(), "lost+found"), left.end());
        EXPECT_EQ(left, (Names{"fall_day1.bmp", "linked.bmp", "second.bmp"}));
        EXPECT_EQ(test::run({"umount", mountPoint}), 0);
    }
    if (tried == 0)
        GTEST_SKIP() << "no small file system could be mounted here";
}

} // namespace

namespace {

// Runs the copy in a child process of that user; the errno value of its failure, 0 for none, or
// -1 where the child could not become the user.
int copyOverAs(uid_t uid, gid_t gid, const Bytes& source, const Bytes& target)
{
    int pipe[2];
    if (::pipe(pipe) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        int code = -1;
        if (::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0) {
            const core::CopyStatus copied = os::posix::copyOver(source, target);
            code = copied ? 0 : copied.error().file.code;
        }
        (void)!::write(pipe[1], &code, sizeof code);
        ::_exit(0);
    }
    ::close(pipe[1]);
    int code = -1;
    (void)!::read(pipe[0], &code, sizeof code);
    ::close(pipe[0]);
    ::waitpid(child, nullptr, 0);
    return code;
}

// A panorama larger than the room left: the update fails with the system's words, the old
// target stays, and every block the failed copy took is given back (a rewrite in place that
// failed half-way is undone from its journal), so that the disk holds after the failure exactly
// the room it held before. By the rename and by the in-place way alike, and for a quota as for a
// full disk.
TEST(FullFileSystem, AFailedUpdateGivesBackEveryBlockItReserved)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to mount file systems";
    test::TempDir dir;
    const struct {
        const char* type;
        long long size;
        const char* options;
        bool quota; // the user nobody may use 4 MiB of it, a disk's room notwithstanding
    } systems[] = {
        {"ext4", 64ll << 20, "", false},      {"xfs", 300ll << 20, "", false},
        {"btrfs", 128ll << 20, "", false},    {"tmpfs", 32ll << 20, "", false},
        {"xfs", 300ll << 20, "uquota", true},
    };
    int tried = 0;
    for (const auto& system : systems) {
        const std::string name = std::string(system.type) + (system.quota ? " with a quota" : "");
        SCOPED_TRACE(name);
        if (system.quota && !test::onPath("xfs_quota")) {
            std::printf("not tried here, without xfs_quota: %s\n", name.c_str());
            continue;
        }
        const test::Mount mount(dir.filePath("mnt"), system.type, system.size, system.options);
        if (!mount.mounted()) {
            std::printf("not tried here: %s: %s\n", name.c_str(), mount.why().c_str());
            continue;
        }
        ++tried;
        const auto at = [&](const char* file) { return mount.path() + '/' + file; };
        const Bytes cache = at("cache");
        ASSERT_EQ(::mkdir(cache.c_str(), 0755), 0);
        const uid_t user = system.quota ? nobody : ::geteuid();
        const gid_t group = system.quota ? nogroup : ::getegid();
        if (system.quota) {
            ASSERT_EQ(test::run({"xfs_quota", "-x", "-c",
                                 "limit -u bhard=4m " + std::to_string(nobody), mount.path()}),
                      0);
        }
        ASSERT_EQ(::chown(cache.c_str(), user, group), 0);
        if (!system.quota) {
            // The disk full but for a few MiB, in steps, since btrfs takes room for its own
            // records as it goes.
            const os::posix::Fd filler(
                ::open(at("filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
            off_t filled = 0;
            for (long long step = mount.freeRoom() - (4 << 20);
                 step >= (1 << 20) && mount.freeRoom() > (4 << 20);) {
                if (::fallocate(filler.get(), 0, filled, step) == 0)
                    filled += step;
                else
                    step /= 2;
            }
        }
        // More than the room; where the room is the quota's, on the same disk.
        const Bytes panorama = system.quota ? at("panorama.bmp") : dir.filePath("panorama.bmp");
        const long long room = system.quota ? (4 << 20) : mount.freeRoom();
        make(panorama, Bytes(static_cast<std::size_t>(room + (2 << 20)), 'n'));
        const Bytes old(4096, 'o');
        for (const bool secondName : {false, true}) {
            SCOPED_TRACE(secondName ? "rewritten in place" : "renamed over");
            const Bytes target = cache + "/fall_day1.bmp";
            make(target, old);
            ASSERT_EQ(::chown(target.c_str(), user, group), 0);
            if (secondName) {
                ASSERT_EQ(::link(target.c_str(), (cache + "/second.bmp").c_str()), 0);
            }
            const long long before = mount.freeRoom();
            const int code = copyOverAs(user, group, panorama, target);
            EXPECT_EQ(code, system.quota ? EDQUOT : ENOSPC) << std::strerror(code);
            EXPECT_TRUE(test::readBytes(target) == old) << "the old target changed";
            EXPECT_EQ(mount.freeRoom(), before)
                << "the failed update kept " << before - mount.freeRoom()
                << " bytes; the target holds " << statOf(target).st_blocks * 512;
            const Names expected =
                secondName ? Names{"fall_day1.bmp", "second.bmp"} : Names{"fall_day1.bmp"};
            EXPECT_EQ(test::filesIn(cache), expected);
            ::unlink((cache + "/second.bmp").c_str());
        }
    }
    if (tried == 0)
        GTEST_SKIP() << "no file system could be mounted here";
}

} // namespace

namespace {

// A link that another user planted in a shared sticky folder leads nowhere, whatever reads or
// writes through it: not the panorama's copy (which would show one of our files in the
// backdrop), not the settings file's load or save.
TEST(PlantedLink, IsFollowedByNoFileOperation)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a link of another user";
    test::TempDir dir;
    const Bytes shared = dir.filePath("shared");
    ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const Bytes secret = dir.filePath("secret.txt");
    test::writeBytes(secret, "mine", 0600);
    const auto plant = [&](const char* name) {
        const Bytes link = shared + '/' + name;
        EXPECT_EQ(::symlink(secret.c_str(), link.c_str()), 0);
        EXPECT_EQ(::lchown(link.c_str(), nobody, nogroup), 0);
        return link;
    };
    test::writeBytes(dir.filePath("sky.bmp"), "sky");
    test::writeBytes(dir.filePath("fall_day1.bmp"), "old");

    const core::CopyStatus asSource =
        os::posix::copyOver(plant("pano.bmp"), dir.filePath("fall_day1.bmp"));
    ASSERT_FALSE(asSource);
    EXPECT_EQ(asSource.error().cause, core::CopyError::Cause::Source);
    EXPECT_EQ(asSource.error().file.problem, Problem::ForeignLink);
    EXPECT_EQ(asSource.error().file.path, shared + "/pano.bmp");
    EXPECT_EQ(test::readBytes(dir.filePath("fall_day1.bmp")), "old");

    const Bytes settings = plant("skyvane.ini");
    const auto created = os::posix::createIfMissing(settings);
    ASSERT_FALSE(created);
    EXPECT_EQ(created.error().problem, Problem::ForeignLink);
    const auto read = os::posix::readAll(settings);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().problem, Problem::ForeignLink);
    const auto written = os::posix::replaceWith(settings, "t\r\n10\r\n");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().problem, Problem::ForeignLink);
    EXPECT_EQ(written.error().reason, std::strerror(EACCES));
    EXPECT_EQ(test::readBytes(secret), "mine");
}

} // namespace
