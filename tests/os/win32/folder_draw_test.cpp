#include "os/win32/folder_draw.h"
#include "os/win32/text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include <windows.h>

using namespace skyvane;
using os::win32::drawFromFolder;
using os::win32::isFolder;

namespace {

// By the wide name itself: a stream of the C++ library may take the name through the ANSI code
// page.
void put(const std::filesystem::path& path)
{
    HANDLE file = CreateFileW(path.wstring().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path.string();
    CloseHandle(file);
}

// A folder of the system's temporary folder with what the cases need in it, removed after.
class FolderDraw : public ::testing::Test {
protected:
    std::filesystem::path root;

    void SetUp() override
    {
        wchar_t base[MAX_PATH];
        GetTempPathW(MAX_PATH, base);
        root = std::filesystem::path(base) /
               (L"skyvane-folder-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(GetTickCount64()));
        std::filesystem::create_directories(root);
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    core::Bytes bytes(const std::filesystem::path& path) const
    {
        return *os::win32::narrow(path.wstring());
    }
    void file(const std::wstring& name) const { put(root / name); }

    // The candidates of a pass: the kth of them taken for each k, as the pick allows.
    std::set<core::Bytes> candidates(const core::Bytes& folder) const
    {
        std::uint64_t count = 0;
        const core::Pick counting = [&](std::uint64_t bound) {
            count = bound;
            return bound - 1;
        };
        EXPECT_TRUE(drawFromFolder(folder, counting));
        std::set<core::Bytes> found;
        for (std::uint64_t k = 1; k <= count; ++k) {
            const core::Pick kth = [k](std::uint64_t bound) {
                return bound == k ? std::uint64_t{0} : bound - 1;
            };
            const auto drawn = drawFromFolder(folder, kth);
            if (drawn && drawn.value())
                found.insert(*drawn.value());
        }
        EXPECT_EQ(found.size(), count);
        return found;
    }
};

TEST_F(FolderDraw, TakesTheBitmapsDirectlyInTheFolderWhateverTheirCase)
{
    const std::filesystem::path pictures = root / L"pictures";
    std::filesystem::create_directories(pictures / L"sub");
    std::filesystem::create_directories(pictures / L"folder.bmp");
    for (const wchar_t* name :
         {L"a.bmp", L"B.BMP", L"c.Bmp", L"notes.txt", L"long name.bmpx", L"sub\\deep.bmp"})
        put(pictures / name);
    const core::Bytes folder = bytes(pictures);
    const std::set<core::Bytes> expected = {folder + "\\a.bmp", folder + "\\B.BMP",
                                            folder + "\\c.Bmp"};
    EXPECT_EQ(candidates(folder), expected);
    EXPECT_EQ(candidates(folder + "\\"), expected);
}

TEST_F(FolderDraw, NothingWhereNoBitmapIsAndAnErrorWhereNoFolderIs)
{
    std::filesystem::create_directories(root / L"empty" / L"sub.bmp");
    put(root / L"empty" / L"readme.txt");
    const core::Pick pick = core::timeSeededPick();
    const auto empty = drawFromFolder(bytes(root / L"empty"), pick);
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty.value());
    const auto missing = drawFromFolder(bytes(root / L"missing"), pick);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().path, bytes(root / L"missing"));
    EXPECT_NE(missing.error().code, 0);
}

TEST_F(FolderDraw, IsFolderTellsFoldersFromTheRest)
{
    std::filesystem::create_directories(root / L"folder");
    file(L"file.bmp");
    EXPECT_TRUE(isFolder(bytes(root / L"folder")));
    EXPECT_FALSE(isFolder(bytes(root / L"file.bmp")));
    EXPECT_FALSE(isFolder(bytes(root / L"missing")));
    EXPECT_FALSE(isFolder(""));
}

} // namespace
