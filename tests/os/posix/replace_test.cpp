#include "files.h"
#include "files/file_system.h"
#include "files/replace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <grp.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace skyvane;
using files::Kind;
using files::Problem;

namespace {

constexpr uid_t nobody = 65534;
constexpr gid_t nogroup = 65534;
constexpr gid_t users = 100;

QByteArray name(const QString& path)
{
    return QFile::encodeName(path);
}

struct stat statOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(name(path).constData(), &st), 0) << path.toStdString();
    return st;
}

void make(const QString& path, const QByteArray& bytes, mode_t mode = 0644)
{
    test::writeBytes(path, bytes);
    ::chmod(name(path).constData(), mode);
}

// Runs the replacement in a child process with the given user and group, as a copy of the
// program run by that user would; gives its error, if any, as the child reports it.
std::optional<files::Error> replaceAs(uid_t uid, gid_t gid, const QString& target,
                                      const QByteArray& bytes)
{
    if (uid == ::geteuid())
        return files::replaceFile(target, files::Content::of(bytes));
    int pipe[2];
    if (::pipe(pipe) != 0)
        return files::Error{Problem::System, "pipe", errno};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        int report[2] = {-1, 0};
        if (::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0) {
            const auto error = files::replaceFile(target, files::Content::of(bytes));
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
        return files::Error{Problem::System, "could not become the user", EPERM};
    return files::Error{static_cast<Problem>(report[0]), {}, report[1]};
}

// Whether a process of that user could reach path at all: not so in a chroot whose root only
// root may enter.
bool reachableAs(uid_t uid, gid_t gid, const QString& path)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const bool ok = ::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0 &&
                        ::access(name(path).constData(), X_OK) == 0;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class ReplaceFile : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& file) const { return dir.filePath(file); }
    QStringList files(const QString& folder = {}) const
    {
        return QDir(folder.isEmpty() ? dir.path() : path(folder))
            .entryList(QDir::Files | QDir::System | QDir::Hidden);
    }
};

// What a copy over each kind of target leaves: the content, the names, the owner, the group
// and the mode, or a refusal that names what the target is.
TEST_F(ReplaceFile, ActsOnEachKindOfTargetAsACopyOverItWould)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make files of other owners and devices";
    ASSERT_EQ(::chmod(name(dir.path()).constData(), 0755), 0);
    const QByteArray fresh = "the new backdrop";
    struct Case {
        const char* name;
        // Makes the target; returns its path.
        std::function<QString()> setUp;
        uid_t user;
        std::optional<Problem> problem;
        Kind kind = Kind::Other;
        // Owner, group and mode the target must keep (when no refusal is expected).
        std::optional<uid_t> owner = {};
        std::optional<gid_t> group = {};
        mode_t mode = 0;
        QString otherName = {}; // a second name that must see the new content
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
             ::link(name(path("linked.bmp")).constData(), name(path("other.bmp")).constData());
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
             QDir(dir.path()).mkdir("shared");
             ::chmod(name(path("shared")).constData(), 01777);
             make(path("shared/group.bmp"), "old", 0664);
             ::chown(name(path("shared/group.bmp")).constData(), 0, users);
             ::chmod(name(path("shared/group.bmp")).constData(), 0666);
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
             QDir(dir.path()).mkdir("closed");
             make(path("closed/open.bmp"), "old", 0666);
             ::chmod(name(path("closed")).constData(), 0555);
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
             QDir(dir.path()).mkdir("theirs");
             ::chown(name(path("theirs")).constData(), nobody, nogroup);
             make(path("theirs/own.bmp"), "old", 0600);
             ::chown(name(path("theirs/own.bmp")).constData(), nobody, nogroup);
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
             ::mknod(name(path("null")).constData(), S_IFCHR | 0666, makedev(1, 3));
             return path("null");
         },
         0, Problem::NotRegular, Kind::CharDevice},
        {"FIFO",
         [&] {
             ::mkfifo(name(path("fifo")).constData(), 0666);
             return path("fifo");
         },
         0, Problem::NotRegular, Kind::Fifo},
        {"folder",
         [&] {
             QDir(dir.path()).mkdir("folder");
             return path("folder");
         },
         0, Problem::NotRegular, Kind::Folder},
        {"loop of symbolic links",
         [&] {
             QFile::link(path("loop-b"), path("loop-a"));
             QFile::link(path("loop-a"), path("loop-b"));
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
                        qPrintable(dir.path()), c.name);
            continue;
        }
        const QString target = c.setUp();
        struct stat before {};
        ::lstat(name(target).constData(), &before);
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
        if (!c.otherName.isEmpty()) {
            EXPECT_EQ(test::readBytes(c.otherName), fresh);
            EXPECT_EQ(after.st_nlink, 2u);
        }
        const QString folder = QFileInfo(target).path();
        for (const QString& file : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            EXPECT_FALSE(file.contains(".skyvane-")) << "left behind: " << file.toStdString();
    }
}

TEST_F(ReplaceFile, NamesTheTrueCauseOfABadPath)
{
    make(path("t.bmp"), "a file");
    const struct {
        const char* name;
        QString target;
        Problem problem;
        QString about;
    } cases[] = {
        {"missing folder", path("nowhere/t.bmp"), Problem::MissingFolder, path("nowhere")},
        {"a file used as a folder", path("t.bmp/"), Problem::NotAFolder, path("t.bmp")},
        {"a file inside a file", path("t.bmp/x.bmp"), Problem::NotAFolder, path("t.bmp")},
        {"NUL in the path", path("a") + QChar(0) + "b.bmp", Problem::NulInPath, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray content = "x";
        const auto error = files::replaceFile(c.target, files::Content::of(content));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->problem, c.problem) << test::describe(*error);
        if (!c.about.isEmpty()) {
            EXPECT_EQ(error->path, c.about);
        }
        EXPECT_EQ(test::readBytes(path("t.bmp")), "a file");
    }
}

TEST_F(ReplaceFile, CopiesAFileByteForByteThroughTheKernelAndLeavesNothingBeside)
{
    QByteArray big(9 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>((i * 7919) >> 3);
    make(path("sunset.bmp"), big);
    make(path("fall_day1.bmp"), "old backdrop");
    for (const char* target : {"fall_day1.bmp", "new.bmp"}) {
        SCOPED_TRACE(target);
        const files::Source source = files::openSource(path("sunset.bmp"));
        ASSERT_FALSE(source.error);
        ASSERT_FALSE(
            files::replaceFile(path(target), files::Content::ofFile(source.fd.get(), source.size)));
        EXPECT_EQ(test::readBytes(path(target)), big);
    }
    EXPECT_EQ(test::readBytes(path("sunset.bmp")), big);
    EXPECT_EQ(files(), (QStringList{"fall_day1.bmp", "new.bmp", "sunset.bmp"}));
}

TEST_F(ReplaceFile, WritesThroughASymbolicLinkAndKeepsTheLink)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("cache"));
    make(path("cache/fall_day1.bmp"), "old");
    ASSERT_TRUE(QFile::link(path("cache/fall_day1.bmp"), path("link.bmp")));
    const QByteArray content = "sky";
    ASSERT_FALSE(files::replaceFile(path("link.bmp"), files::Content::of(content)));
    EXPECT_TRUE(QFileInfo(path("link.bmp")).isSymLink());
    EXPECT_EQ(test::readBytes(path("cache/fall_day1.bmp")), content);
    EXPECT_EQ(files("cache"), QStringList{"fall_day1.bmp"});
}

// Full disk and size limit alike: the old file whole, nothing beside it, the errno's words.
TEST_F(ReplaceFile, AWriteThatCannotFinishLeavesTheOldFileWhole)
{
    const QByteArray old(4000, 'o');
    make(path("plain.bmp"), old);
    make(path("linked.bmp"), old);
    ASSERT_EQ(::link(name(path("linked.bmp")).constData(), name(path("second.bmp")).constData()),
              0);
    const QByteArray content(10000, 'n');
    for (const char* target : {"plain.bmp", "linked.bmp", "brand-new.bmp"}) {
        SCOPED_TRACE(target);
        std::optional<files::Error> error;
        {
            const test::FileSizeLimit limit(5000);
            error = files::replaceFile(path(target), files::Content::of(content));
        }
        ASSERT_TRUE(error);
        EXPECT_EQ(error->problem, Problem::System);
        EXPECT_EQ(error->code, EFBIG) << test::describe(*error);
        if (QString(target) != "brand-new.bmp") {
            EXPECT_EQ(test::readBytes(path(target)), old);
        }
    }
    EXPECT_EQ(files(), (QStringList{"linked.bmp", "plain.bmp", "second.bmp"}));
}

TEST_F(ReplaceFile, PartFilesOfAKilledCopyAreRemovedAndLiveOnesKept)
{
    make(path("fall_day1.bmp"), "old");
    make(path("fall_day1.bmp.skyvane-part-dead"), "half a bitm");
    make(path("fall_day1.bmp.skyvane-part-live"), "being written");
    files::Fd live(::open(name(path("fall_day1.bmp.skyvane-part-live")).constData(), O_RDONLY));
    ASSERT_EQ(::flock(live.get(), LOCK_EX), 0);
    const QByteArray content = "sky";
    ASSERT_FALSE(files::replaceFile(path("fall_day1.bmp"), files::Content::of(content)));
    EXPECT_EQ(test::readBytes(path("fall_day1.bmp")), content);
    EXPECT_EQ(files(), (QStringList{"fall_day1.bmp", "fall_day1.bmp.skyvane-part-live"}));
}

} // namespace
