#include "core/sha256.h"
#include "os/posix/user_folder.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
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

    std::string folder(const char* name)
    {
        const std::string path = folders.filePath(name);
        ::mkdir(path.c_str(), 0755);
        return path;
    }

    // Starts a probe for programFolder, with the test's runtime folder unless probeArguments
    // name another (or none: {""}, the user's own); with a command, as that command's last
    // argument list.
    Child* launch(const std::string& programFolder, std::vector<std::string> command = {},
                  std::vector<std::string> probeArguments = {},
                  const std::vector<std::string>& environment = {})
    {
        if (probeArguments.empty())
            probeArguments.push_back(runtime.path());
        if (probeArguments == std::vector<std::string>{""})
            probeArguments.clear();
        command.push_back(INSTANCE_PROBE);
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

TEST_F(InstanceQuery, EveryLiveCopyOfTheSameFolderCounts)
{
    const std::string here = folder("here");
    const Pair copies = startBoth(here);
    // With the background copy gone, the settings copy alone still counts.
    copies.background->kill();
    EXPECT_EQ(start(here), "previous");
}

TEST_F(InstanceQuery, CopiesOfAnotherFolderNeverCount)
{
    ASSERT_EQ(start(folder("one")), "first");
    EXPECT_EQ(start(folder("two")), "first");
}

TEST_F(InstanceQuery, KilledCopiesLeaveNothingThatCounts)
{
    const std::string here = folder("here");
    const Pair copies = startBoth(here);
    copies.background->kill();
    copies.settings->kill();
    EXPECT_EQ(start(here), "first");
}

TEST_F(InstanceQuery, CopyThatEndsNormallyDeregisters)
{
    const std::string here = folder("here");
    Child* a = launch(here);
    ASSERT_EQ(answerOf(a), "first");
    a->closeInput();
    ASSERT_EQ(a->wait(), 0);
    EXPECT_EQ(start(here), "first");
}

TEST_F(InstanceQuery, OfCopiesStartedTogetherExactlyOneIsFirst)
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

// Every name of one folder is one scope, and the registry is named by the digest of the
// folder's canonical path, as the stop scripts and the Windows layer name it too.
TEST_F(InstanceQuery, TheRegistryIsNamedByTheCanonicalFolder)
{
    const std::string here = folder("here");
    const std::string alias = folders.filePath("alias");
    ASSERT_EQ(::symlink(here.c_str(), alias.c_str()), 0);
    Child* first = launch(here);
    ASSERT_EQ(answerOf(first), "first");
    EXPECT_EQ(start(alias + "/."), "previous");
    EXPECT_EQ(start(folders.path() + "/alias/../here"), "previous");

    char* real = ::realpath(here.c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    const std::string scope =
        runtime.filePath("skyvane-" + skyvane::core::sha256Hex(real).substr(0, 32));
    std::free(real);
    struct stat st {};
    ASSERT_EQ(::stat((scope + "/copies.lock").c_str(), &st), 0) << scope;
    ASSERT_EQ(::stat(scope.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Without a private runtime folder (here: another user's folder planted where ours should be),
// the copies of a folder still agree on one first copy, through the program folder.
TEST_F(InstanceQuery, WithoutAPrivateRuntimeFolderTheCopiesStillAgree)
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
    EXPECT_EQ(skyvane::test::filesIn(here),
              (std::vector<std::string>{".skyvane-copies.lock", ".skyvane-startup.lock"}));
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

// A copy started with XDG_RUNTIME_DIR and one started without it (cron, an ssh shell) are
// copies of one user in one folder: the second opens the settings window. So also where the
// session has no runtime folder and the program folder is open to everyone. Each copy runs
// with /run and /tmp of the test's own, in a mount namespace, so that the real ones stay
// untouched.
TEST_F(InstanceQuery, CopiesFindEachOtherWhateverTheirEnvironment)
{
    using skyvane::test::onPath;
    if (::geteuid() != 0 || !onPath("unshare"))
        GTEST_SKIP() << "needs root and unshare for a mount namespace";
    // A chroot whose root is no mount point has none to make private.
    if (std::system("unshare --mount sh -c 'mount --make-rprivate /' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no mount namespace of its own can be made here";
    const std::string uid = std::to_string(::geteuid());
    for (const bool sessionFolder : {true, false}) {
        SCOPED_TRACE(sessionFolder ? "with /run/user/UID" : "without /run/user/UID");
        skyvane::test::TempDir dir;
        const std::string run = dir.filePath("run");
        const std::string tmp = dir.filePath("tmp");
        ::mkdir(run.c_str(), 0755);
        ::mkdir((run + "/user").c_str(), 0755);
        if (sessionFolder)
            ::mkdir((run + "/user/" + uid).c_str(), 0700);
        ::mkdir(tmp.c_str(), 01777);
        ::chmod(tmp.c_str(), 01777);
        // Everyone may write the program folder here: it cannot hold the registry. The copies
        // see it as /tmp/here.
        const std::string here = tmp + "/here";
        ::mkdir(here.c_str(), 0777);
        ::chmod(here.c_str(), 0777);
        const std::vector<std::string> isolated{
            "unshare", "--mount", "sh", "-c",
            // The probe is opened before /tmp is covered: the build may lie below /tmp.
            "exec 3<\"$3\" && mount --make-rprivate / && mount --bind \"$1\" /run && "
            "mount --bind \"$2\" /tmp && shift 3 && exec /proc/self/fd/3 \"$@\"",
            "isolated", run, tmp};
        const std::string elsewhere = dir.filePath("elsewhere");
        ::mkdir(elsewhere.c_str(), 0700);
        Child* desktop = launch("/tmp/here", isolated, {""}, {"XDG_RUNTIME_DIR=" + elsewhere});
        ASSERT_EQ(answerOf(desktop), "first");
        Child* cron = launch("/tmp/here",
                             [&] {
                                 std::vector<std::string> command{"env", "-u", "XDG_RUNTIME_DIR"};
                                 command.insert(command.end(), isolated.begin(), isolated.end());
                                 return command;
                             }(),
                             {""});
        EXPECT_EQ(answerOf(cron), "previous");
        const std::string place = sessionFolder ? run + "/user/" + uid : tmp + "/skyvane-" + uid;
        struct stat st {};
        ASSERT_EQ(::lstat(place.c_str(), &st), 0) << place;
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        EXPECT_TRUE(std::filesystem::is_empty(here)) << "wrote into an open folder";
        EXPECT_TRUE(std::filesystem::is_empty(elsewhere)) << "went by XDG_RUNTIME_DIR";
        for (auto& copy : copies)
            copy->kill();
        copies.clear();
    }
}

} // namespace
