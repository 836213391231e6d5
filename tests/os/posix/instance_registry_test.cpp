#include "core/sha256.h"
#include "support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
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

    // Starts a probe for programFolder; with a command, as that command's last argument list.
    Child* launch(const std::string& programFolder, std::vector<std::string> command = {},
                  const std::vector<std::string>& probeArguments = {})
    {
        command.push_back(INSTANCE_PROBE);
        command.push_back(programFolder);
        command.insert(command.end(), probeArguments.begin(), probeArguments.end());
        copies.push_back(std::make_unique<Child>(
            command, std::vector<std::string>{"XDG_RUNTIME_DIR=" + runtime.path()}));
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
        copies.push_back(std::make_unique<Child>(
            std::vector<std::string>{"runuser", "-u", "nobody", "--", probe, here},
            std::vector<std::string>{"XDG_RUNTIME_DIR=" + theirRuntime.path()}));
        return answerOf(copies.back().get());
    };
    ASSERT_EQ(startTheirs(), "first");
    EXPECT_EQ(start(here), "first");
    EXPECT_EQ(startTheirs(), "previous");
}

} // namespace
