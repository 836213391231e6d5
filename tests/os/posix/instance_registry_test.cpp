#include "core/sha256.h"
#include "os/posix/user_folder.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <tuple>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using skyvane::test::Child;

namespace {

// Copies of the probe, each a real process that answers the previous-instance question for a
// program folder and then holds its registration until told to go or killed.
class InstanceQuery : public ::testing::Test {
protected:
    skyvane::test::TempDir runtime; // stands in for the user's private runtime folder
    skyvane::test::TempDir folders;
    std::vector<std::unique_ptr<Child>> copies;

    void SetUp() override { ::chmod(runtime.path().c_str(), 0700); }

    // The mode of the settings folders that folder() makes: closed to others' writes, the
    // folder keeps its own registry; open, the registry lies in the user's folder.
    mode_t folderMode = 0755;

    std::string folder(const char* name)
    {
        const std::string path = folders.filePath(name);
        ::mkdir(path.c_str(), folderMode);
        ::chmod(path.c_str(), folderMode);
        return path;
    }

    // Starts a probe for programFolder, with the test's runtime folder unless probeArguments
    // name another (or none: {""}, the user's own); with a command, as that command's last
    // argument list.
    // With asBackground, the probe asks for the background role.
    Child* launch(const std::string& programFolder, std::vector<std::string> command = {},
                  std::vector<std::string> probeArguments = {},
                  const std::vector<std::string>& environment = {}, bool asBackground = false)
    {
        if (probeArguments.empty())
            probeArguments.push_back(runtime.path());
        if (probeArguments == std::vector<std::string>{""})
            probeArguments.clear();
        command.push_back(INSTANCE_PROBE);
        if (asBackground)
            command.push_back("--background");
        command.push_back(programFolder);
        command.insert(command.end(), probeArguments.begin(), probeArguments.end());
        copies.push_back(std::make_unique<Child>(command, environment));
        return copies.back().get();
    }

    static std::string answerOf(Child* copy)
    {
        const std::string line = copy->readLine();
        if (line.empty())
            return "(no answer; exit " + std::to_string(copy->wait(1000)) + ")";
        return line;
    }

    std::string start(const std::string& programFolder) { return answerOf(launch(programFolder)); }
    // A copy that asks for the background role, as the launcher's --settings starts one.
    std::string startBackground(const std::string& programFolder)
    {
        return answerOf(launch(programFolder, {}, {}, {}, true));
    }

    // A background copy and a settings copy of programFolder, as their answers tell.
    struct Pair {
        Child* background;
        Child* settings;
    };
    Pair startBoth(const std::string& programFolder)
    {
        Pair pair{launch(programFolder), nullptr};
        EXPECT_EQ(answerOf(pair.background), "first");
        pair.settings = launch(programFolder);
        EXPECT_EQ(answerOf(pair.settings), "previous");
        return pair;
    }
};

// The rules of the registry hold in either of its places.
class EitherPlace : public InstanceQuery, public ::testing::WithParamInterface<mode_t> {
protected:
    void SetUp() override
    {
        InstanceQuery::SetUp();
        folderMode = GetParam();
    }
};

INSTANTIATE_TEST_SUITE_P(Registry, EitherPlace, ::testing::Values(0755, 0777),
                         [](const ::testing::TestParamInfo<mode_t>& info) {
                             return info.param == 0755 ? "BesideTheSettings" : "InTheUsersFolder";
                         });

TEST_P(EitherPlace, EveryLiveCopyOfTheSameFolderCounts)
{
    const std::string here = folder("here");
    const Pair copies = startBoth(here);
    // With the background copy gone, the settings copy alone still counts.
    copies.background->kill();
    EXPECT_EQ(start(here), "previous");
}

TEST_P(EitherPlace, CopiesOfAnotherFolderNeverCount)
{
    ASSERT_EQ(start(folder("one")), "first");
    EXPECT_EQ(start(folder("two")), "first");
}

TEST_P(EitherPlace, KilledCopiesLeaveNothingThatCounts)
{
    const std::string here = folder("here");
    const Pair copies = startBoth(here);
    copies.background->kill();
    copies.settings->kill();
    EXPECT_EQ(start(here), "first");
}

TEST_P(EitherPlace, CopyThatEndsNormallyDeregisters)
{
    const std::string here = folder("here");
    Child* a = launch(here);
    ASSERT_EQ(answerOf(a), "first");
    a->closeInput();
    ASSERT_EQ(a->wait(), 0);
    EXPECT_EQ(start(here), "first");
}

TEST_P(EitherPlace, OfCopiesStartedTogetherExactlyOneIsFirst)
{
    const std::string here = folder("here");
    std::vector<Child*> started;
    for (int i = 0; i < 12; ++i)
        started.push_back(launch(here));
    int first = 0;
    for (Child* copy : started) {
        const std::string answer = answerOf(copy);
        ASSERT_TRUE(answer == "first" || answer == "previous") << answer;
        first += answer == "first" ? 1 : 0;
    }
    EXPECT_EQ(first, 1);
}

// The launcher's copy takes the background role whenever no background copy runs, settings
// windows or not; plain starts keep the first-copy rule.
TEST_P(EitherPlace, ABackgroundCopyIsStartedWheneverNoneRuns)
{
    const std::string here = folder("here");
    // Nothing runs: it is the background copy, and the next copy opens the settings.
    Child* lone = launch(here, {}, {}, {}, true);
    ASSERT_EQ(answerOf(lone), "first");
    EXPECT_EQ(start(here), "previous");
    EXPECT_EQ(startBackground(here), "previous") << "a second background copy";

    // The background copy died with a settings window open: a plain start opens another
    // window, the launcher's copy takes over the rotation, and only one does.
    for (auto& copy : copies)
        copy->kill();
    const Pair pair = startBoth(here);
    pair.background->kill();
    EXPECT_EQ(start(here), "previous");
    ASSERT_EQ(startBackground(here), "first") << "nothing rotates";
    EXPECT_EQ(startBackground(here), "previous") << "a second background copy";
    EXPECT_EQ(start(here), "previous");
}

TEST_P(EitherPlace, OfBackgroundCopiesStartedTogetherExactlyOneTakesTheRole)
{
    const std::string here = folder("here");
    const Pair window = startBoth(here);
    window.background->kill();
    std::vector<Child*> started;
    for (int i = 0; i < 12; ++i)
        started.push_back(launch(here, {}, {}, {}, i % 2 == 0));
    int background = 0;
    for (Child* copy : started)
        background += answerOf(copy) == "first" ? 1 : 0;
    EXPECT_EQ(background, 1);
}

// Every name of one folder is one scope, and the registry is named by the digest of the
// folder's canonical path, as the stop scripts and the Windows layer name it too; a folder that
// no one else may write holds it beside the settings file.
TEST_P(EitherPlace, TheRegistryIsNamedByTheCanonicalFolder)
{
    const std::string here = folder("here");
    const std::string alias = folders.filePath("alias");
    ASSERT_EQ(::symlink(here.c_str(), alias.c_str()), 0);
    Child* first = launch(here);
    ASSERT_EQ(answerOf(first), "first");
    EXPECT_EQ(start(alias + "/."), "previous");
    EXPECT_EQ(start(folders.path() + "/alias/../here"), "previous");

    const std::vector<std::string> lockFiles{"background.lock", "copies.lock", "startup.lock"};
    if (GetParam() == 0755) {
        std::vector<std::string> hidden;
        for (const std::string& name : lockFiles)
            hidden.push_back(".skyvane-" + name);
        EXPECT_EQ(skyvane::test::filesIn(here), hidden);
        EXPECT_TRUE(std::filesystem::is_empty(runtime.path()));
        return;
    }
    char* real = ::realpath(here.c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    const std::string scope =
        runtime.filePath("skyvane-" + skyvane::core::sha256Hex(real).substr(0, 32));
    std::free(real);
    EXPECT_EQ(skyvane::test::filesIn(scope), lockFiles) << scope;
    struct stat st {};
    ASSERT_EQ(::stat(scope.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(std::filesystem::is_empty(here)) << "wrote into an open folder";
}

// A settings folder that keeps its own registry needs nothing of the user's folder in /tmp:
// the copies agree with another user's folder planted there, and write nothing into it.
TEST_F(InstanceQuery, APrivateFolderNeedsNoUserFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to plant a folder of another user";
    skyvane::test::TempDir planted;
    ASSERT_EQ(::chown(planted.path().c_str(), 65534, 65534), 0);
    const std::string here = folder("here");
    Child* first = launch(here, {}, {planted.path()});
    ASSERT_EQ(answerOf(first), "first");
    EXPECT_EQ(answerOf(launch(here, {}, {planted.path()})), "previous");
    EXPECT_TRUE(skyvane::test::filesIn(planted.path()).empty())
        << "wrote into another user's folder";
}

// A dead copy's PID taken by a live process of another folder: the kernel lock died with the
// dead copy, so nothing of it counts. PID namespaces give the new process the same PID.
TEST_F(InstanceQuery, APidTakenOverByAnotherProcessDoesNotCount)
{
    using skyvane::test::onPath;
    if (::geteuid() != 0 || !onPath("unshare") || !onPath("nsenter"))
        GTEST_SKIP() << "needs root, unshare and nsenter for PID namespaces";
    if (skyvane::test::run({"unshare", "--pid", "--fork", "--mount-proc", "true"}) != 0)
        GTEST_SKIP() << "no PID namespace can be made here";
    const std::vector<std::string> namespaced{"unshare", "--pid", "--fork", "--mount-proc",
                                              "--kill-child"};
    const std::string here = folder("here");
    Child* dead = launch(here, namespaced); // PID 1 of its namespace
    ASSERT_EQ(answerOf(dead), "first");
    const std::string deadPid = std::to_string(dead->pid());
    std::ifstream deadChildren("/proc/" + deadPid + "/task/" + deadPid + "/children");
    std::string deadInner;
    ASSERT_TRUE(deadChildren >> deadInner);
    dead->kill();
    // unshare's child gets its own kill a moment after unshare's end: wait until it is gone,
    // so that its lock is too.
    for (int waited = 0; waited < 1000 && ::access(("/proc/" + deadInner).c_str(), F_OK) == 0;
         ++waited)
        ::usleep(10000);
    ASSERT_NE(::access(("/proc/" + deadInner).c_str(), F_OK), 0) << "the dead copy lives on";

    Child* other = launch(folder("elsewhere"), namespaced); // PID 1 again, and alive
    ASSERT_EQ(answerOf(other), "first");
    const std::string pid = std::to_string(other->pid());
    std::ifstream children("/proc/" + pid + "/task/" + pid + "/children");
    std::string inner;
    ASSERT_TRUE(children >> inner);
    // The next copy of `here` runs beside it, where PID 1 is the other folder's live copy.
    EXPECT_EQ(answerOf(launch(here, {"nsenter", "-t", inner, "--pid", "--mount", "--"})), "first");
}

// Another user's copies live under that user's own runtime folder, and ours under ours: a copy
// of theirs in the same program folder neither counts for us nor sees ours.
TEST_F(InstanceQuery, CopiesOfAnotherUserNeverCount)
{
    if (::geteuid() != 0 || !skyvane::test::onPath("runuser"))
        GTEST_SKIP() << "needs root and runuser to run a copy as another user";
    if (skyvane::test::run({"runuser", "-u", "nobody", "--", "/bin/true"}) != 0)
        GTEST_SKIP() << "the user nobody cannot run programs here";
    skyvane::test::TempDir shared;
    ASSERT_EQ(::chmod(shared.path().c_str(), 01777), 0);
    const std::string probe = shared.filePath("instance_probe");
    skyvane::test::writeBytes(probe, skyvane::test::readBytes(INSTANCE_PROBE), 0755);
    const std::string& here = shared.path();
    // nobody's own runtime folder, as a login would make it: private, theirs.
    skyvane::test::TempDir theirRuntime;
    ASSERT_EQ(::chown(theirRuntime.path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(theirRuntime.path().c_str(), 0700), 0);

    const auto startTheirs = [&] {
        copies.push_back(std::make_unique<Child>(std::vector<std::string>{
            "runuser", "-u", "nobody", "--", probe, here, theirRuntime.path()}));
        return answerOf(copies.back().get());
    };
    ASSERT_EQ(startTheirs(), "first");
    EXPECT_EQ(start(here), "first");
    EXPECT_EQ(startTheirs(), "previous");
}

// Where the copies of a user meet: the session's runtime folder where it is the user's own and
// private, else one of the user's in /tmp, made private; never a folder someone else holds.
TEST(UserRuntimeFolder, IsTheUsersOwnPrivateFolderWhateverIsThere)
{
    const std::string uid = std::to_string(::geteuid());
    const struct {
        const char* name;
        mode_t session;     // 0: no session folder
        uid_t sessionOwner; // -1: ours
        mode_t inTmp;       // 0: none there yet
        uid_t inTmpOwner;
        const char* expected; // "session", "tmp" or ""
    } cases[] = {
        {"the session's folder", 0700, static_cast<uid_t>(-1), 0, 0, "session"},
        {"no session folder: one made in /tmp", 0, 0, 0, 0, "tmp"},
        {"a session folder others may enter", 0755, static_cast<uid_t>(-1), 0, 0, "tmp"},
        {"the one in /tmp from before", 0, 0, 0700, static_cast<uid_t>(-1), "tmp"},
        {"one in /tmp others may enter", 0, 0, 0755, static_cast<uid_t>(-1), ""},
        {"another user's session folder", 0700, 65534, 0, 0, "tmp"},
        {"another user's folder in /tmp", 0, 0, 0700, 65534, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if ((c.sessionOwner != static_cast<uid_t>(-1) && c.session) ||
            (c.inTmpOwner != static_cast<uid_t>(-1) && c.inTmp)) {
            if (::geteuid() != 0) {
                std::printf("not tried here, without root: %s\n", c.name);
                continue;
            }
        }
        skyvane::test::TempDir dir;
        const std::string root = dir.filePath("run-user");
        const std::string tmp = dir.filePath("tmp");
        ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(tmp.c_str(), 01777), 0);
        ASSERT_EQ(::chmod(tmp.c_str(), 01777), 0);
        const std::string session = root + '/' + uid;
        const std::string inTmp = tmp + "/skyvane-" + uid;
        for (const auto& [path, mode, owner] : {std::tuple{session, c.session, c.sessionOwner},
                                                std::tuple{inTmp, c.inTmp, c.inTmpOwner}}) {
            if (!mode)
                continue;
            ASSERT_EQ(::mkdir(path.c_str(), mode), 0);
            ASSERT_EQ(::chmod(path.c_str(), mode), 0);
            if (owner != static_cast<uid_t>(-1)) {
                ASSERT_EQ(::chown(path.c_str(), owner, owner), 0);
            }
        }
        const std::string expected = std::string(c.expected) == "session" ? session
                                     : std::string(c.expected) == "tmp"   ? inTmp
                                                                          : "";
        EXPECT_EQ(skyvane::os::posix::userRuntimeFolderIn(root, tmp), expected);
        struct stat st {};
        if (expected == inTmp) {
            ASSERT_EQ(::lstat(inTmp.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0700u);
        }
        if (c.inTmp) {
            ASSERT_EQ(::lstat(inTmp.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, c.inTmp) << "a folder that was there was changed";
        }
    }
}

// Copies of one settings folder find each other whatever happened to the machine's folders
// between their starts: a runtime folder made at login or removed at logout, XDG_RUNTIME_DIR
// set for one and not the other (cron, an ssh shell), a tmpfs filling up. So for a folder that
// keeps its own registry and for one open to everyone, whose registry lies in /tmp. Each copy
// runs with /run and /tmp of the test's own, in a mount namespace, so that the real ones stay
// untouched.
TEST_F(InstanceQuery, CopiesFindEachOtherWhateverTheMachineDoesMeanwhile)
{
    using skyvane::test::onPath;
    if (::geteuid() != 0 || !onPath("unshare"))
        GTEST_SKIP() << "needs root and unshare for a mount namespace";
    // A chroot whose root is no mount point has none to make private.
    if (std::system("unshare --mount sh -c 'mount --make-rprivate /' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no mount namespace of its own can be made here";
    const std::string uid = std::to_string(::geteuid());
    enum class Session { Absent, Present, Appears, Vanishes };
    const struct {
        const char* name;
        Session session; // /run/user/UID
        bool xdgFirst, xdgSecond;
        bool tmpFull;   // /tmp is a tmpfs with no room left
        bool fullFirst; // already before the first copy
    } cases[] = {
        {"the desktop's copy, then one of cron", Session::Present, true, false, false, false},
        {"cron's copy, then the desktop's", Session::Present, false, true, false, false},
        {"no runtime folder for either", Session::Absent, false, false, false, false},
        {"started before login, then after it", Session::Appears, false, true, false, false},
        {"started in a session, then after logout", Session::Vanishes, true, false, false, false},
        {"/tmp fills up between the two", Session::Absent, false, false, true, false},
        {"/tmp full from the start", Session::Absent, false, false, true, true},
    };
    for (const auto& c : cases) {
        for (const bool open : {false, true}) {
            // An open folder's registry has to be made in /tmp at least once.
            if (open && c.fullFirst)
                continue;
            SCOPED_TRACE(std::string(c.name) + (open ? ", open folder" : ", private folder"));
            skyvane::test::TempDir dir;
            const std::string run = dir.filePath("run");
            const std::string tmp = dir.filePath("tmp");
            const std::string session = run + "/user/" + uid;
            ::mkdir(run.c_str(), 0755);
            ::mkdir((run + "/user").c_str(), 0755);
            if (c.session == Session::Present || c.session == Session::Vanishes)
                ::mkdir(session.c_str(), 0700);
            std::optional<skyvane::test::Mount> small;
            if (c.tmpFull) {
                small.emplace(tmp, "tmpfs", 64 * 1024, "nr_inodes=32");
                ASSERT_TRUE(small->mounted()) << small->why();
            } else {
                ::mkdir(tmp.c_str(), 01777);
            }
            ::chmod(tmp.c_str(), 01777);
            // The open folder is /tmp/here inside; the private one /run/here, on the disk.
            const std::string here = open ? tmp + "/here" : run + "/here";
            const std::string inside = open ? "/tmp/here" : "/run/here";
            ::mkdir(here.c_str(), open ? 0777 : 0700);
            ::chmod(here.c_str(), open ? 0777 : 0700);
            const auto fill = [&] {
                for (int i = 0; i < 10000; ++i) {
                    const std::string name = tmp + "/fill-" + std::to_string(i);
                    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
                    if (fd < 0)
                        return;
                    const std::string block(4096, 'x');
                    const bool wrote = ::write(fd, block.data(), block.size()) ==
                                       static_cast<ssize_t>(block.size());
                    ::close(fd);
                    if (!wrote)
                        return;
                }
                ADD_FAILURE() << "the small /tmp never filled up";
            };
            if (c.fullFirst)
                fill();
            const std::string elsewhere = dir.filePath("elsewhere");
            ::mkdir(elsewhere.c_str(), 0700);
            const auto copyWith = [&](bool xdg) {
                std::vector<std::string> command{"env"};
                if (xdg)
                    command.push_back("XDG_RUNTIME_DIR=" + elsewhere);
                else
                    command.insert(command.end(), {"-u", "XDG_RUNTIME_DIR"});
                command.insert(
                    command.end(),
                    {"unshare", "--mount", "sh", "-c",
                     // The probe is opened before /tmp is covered: the build may lie below
                     // /tmp.
                     "exec 3<\"$3\" && mount --make-rprivate / && mount --bind \"$1\" /run && "
                     "mount --bind \"$2\" /tmp && shift 3 && exec /proc/self/fd/3 \"$@\"",
                     "isolated", run, tmp});
                return answerOf(launch(inside, command, {""}));
            };
            ASSERT_EQ(copyWith(c.xdgFirst), "first");
            if (c.session == Session::Appears)
                ::mkdir(session.c_str(), 0700);
            if (c.session == Session::Vanishes)
                skyvane::test::removeTree(session);
            if (c.tmpFull && !c.fullFirst)
                fill();
            EXPECT_EQ(copyWith(c.xdgSecond), "previous");
            EXPECT_TRUE(std::filesystem::is_empty(elsewhere)) << "went by XDG_RUNTIME_DIR";
            if (open) {
                EXPECT_EQ(skyvane::test::filesIn(here), std::vector<std::string>{})
                    << "wrote into an open folder";
            } else {
                EXPECT_FALSE(std::filesystem::exists(tmp + "/skyvane-" + uid))
                    << "a folder that keeps its own registry used /tmp";
            }
            for (auto& copy : copies)
                copy->kill();
            copies.clear();
        }
    }
}

} // namespace
