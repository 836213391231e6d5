#include "os/posix/folder_draw.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <set>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace skyvane;
using core::Bytes;
using os::posix::drawFromFolder;
using os::posix::isFolder;

namespace {

// The bitmaps a pass over folder can choose, found by choosing the kth candidate for each k:
// a pick that answers 0 only at bound k takes the first candidate and then the kth alone.
std::set<Bytes> candidates(const Bytes& folder)
{
    std::set<Bytes> found;
    std::uint64_t count = 0;
    const core::Pick counting = [&](std::uint64_t bound) {
        count = bound;
        return bound - 1;
    };
    const auto first = drawFromFolder(folder, counting);
    EXPECT_TRUE(first) << (first ? "" : test::describe(first.error()));
    for (std::uint64_t k = 1; k <= count; ++k) {
        const core::Pick kth = [k](std::uint64_t bound) {
            return bound == k ? std::uint64_t{0} : bound - 1;
        };
        const auto drawn = drawFromFolder(folder, kth);
        if (drawn && drawn.value())
            found.insert(*drawn.value());
    }
    EXPECT_EQ(found.size(), count) << "each candidate is met once in a pass";
    return found;
}

void makeFolder(const Bytes& path)
{
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path;
}

TEST(FolderDraw, TakesTheBitmapsDirectlyInTheFolderWhateverTheirCase)
{
    test::TempDir dir;
    const Bytes folder = dir.filePath("pictures");
    makeFolder(folder);
    for (const char* name : {"a.bmp", "B.BMP", "c.Bmp", "notes.txt", "d.bmp.png", ".bmp"})
        test::writeBytes(folder + "/" + name, name);
    makeFolder(folder + "/sub");
    test::writeBytes(folder + "/sub/deep.bmp", "deep");
    makeFolder(folder + "/folder.bmp"); // a sub-folder is no bitmap, whatever its name
    test::writeBytes(dir.filePath("outside.bmp"), "outside");
    ASSERT_EQ(::symlink("../outside.bmp", (folder + "/link.bmp").c_str()), 0);
    ASSERT_EQ(::symlink("sub", (folder + "/linked-folder.bmp").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere.bmp", (folder + "/dangling.bmp").c_str()), 0);

    const std::set<Bytes> expected = {folder + "/a.bmp", folder + "/B.BMP", folder + "/c.Bmp",
                                      folder + "/.bmp", folder + "/link.bmp"};
    EXPECT_EQ(candidates(folder), expected);
    // However the folder is named, the chosen path names the file in it.
    EXPECT_EQ(candidates(folder + "/").size(), expected.size());
    EXPECT_TRUE(candidates(folder + "/").count(folder + "/a.bmp"));
}

TEST(FolderDraw, AFolderWithoutBitmapsGivesNothing)
{
    test::TempDir dir;
    const Bytes folder = dir.filePath("empty");
    makeFolder(folder);
    const core::Pick pick = core::timeSeededPick();
    const auto empty = drawFromFolder(folder, pick);
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty.value());
    makeFolder(folder + "/sub.bmp");
    test::writeBytes(folder + "/sub.bmp/x.bmp", "x");
    test::writeBytes(folder + "/readme.txt", "x");
    const auto onlyOthers = drawFromFolder(folder, pick);
    ASSERT_TRUE(onlyOthers);
    EXPECT_FALSE(onlyOthers.value());
}

TEST(FolderDraw, WhatIsNotAReadableFolderIsAnErrorNamingIt)
{
    test::TempDir dir;
    test::writeBytes(dir.filePath("file.bmp"), "x");
    const core::Pick pick = core::timeSeededPick();
    const struct {
        Bytes path;
        int code;
    } cases[] = {
        {dir.filePath("file.bmp"), ENOTDIR},
        {dir.filePath("missing"), ENOENT},
    };
    for (const auto& c : cases) {
        const auto drawn = drawFromFolder(c.path, pick);
        ASSERT_FALSE(drawn) << c.path;
        EXPECT_EQ(drawn.error().code, c.code) << c.path;
        EXPECT_EQ(drawn.error().path, c.path);
    }
}

// Root reads every folder, so the pass runs as nobody in a child where the test runs as root.
TEST(FolderDraw, AFolderThatCannotBeReadIsRefusedWithTheSystemsReason)
{
    test::TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const Bytes folder = dir.filePath("locked");
    makeFolder(folder);
    test::writeBytes(folder + "/a.bmp", "a");
    ASSERT_EQ(::chmod(folder.c_str(), 0300), 0); // it may be entered, not listed
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        const core::Pick pick = core::timeSeededPick();
        const auto drawn = drawFromFolder(folder, pick);
        ::_exit(drawn ? 1 : drawn.error().code == EACCES && drawn.error().path == folder ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the folder was read; 2: another error; 3: no nobody";
    ::chmod(folder.c_str(), 0755);
}

TEST(IsFolder, FollowsLinksAndTakesNothingElse)
{
    test::TempDir dir;
    makeFolder(dir.filePath("folder"));
    test::writeBytes(dir.filePath("file.bmp"), "x");
    ASSERT_EQ(::symlink("folder", dir.filePath("link").c_str()), 0);
    const struct {
        Bytes path;
        bool folder;
    } cases[] = {
        {dir.filePath("folder"), true},
        {dir.filePath("link"), true},
        {dir.filePath("file.bmp"), false},
        {dir.filePath("missing"), false},
        {"", false},
        {Bytes("/tm\0p", 5), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isFolder(c.path), c.folder) << c.path;
}

} // namespace
