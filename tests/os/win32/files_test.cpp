#include "folder.h"
#include "os/win32/files.h"
#include "os/win32/text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include <windows.h>

#include <winioctl.h>

using namespace skyvane;
using namespace std::literals;
using os::win32::Way;
using skyvane::test::Folder;
using skyvane::test::get;
using skyvane::test::put;

namespace {

// What a handle opened before the replacement reads now.
core::Bytes readHandle(HANDLE handle)
{
    char buffer[256];
    DWORD got = 0;
    SetFilePointer(handle, 0, nullptr, FILE_BEGIN);
    ReadFile(handle, buffer, sizeof buffer, &got, nullptr);
    return core::Bytes(buffer, got);
}

constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE holdOpen(const std::wstring& path, DWORD share)
{
    return CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
}

struct ReplaceCase {
    const char* name;
    // Sets the target up; a handle it returns is held over the replacement.
    std::function<HANDLE(const Folder&)> prepare;
    bool replaced;                // the target then holds the new content
    Way way;                      // how, when it was replaced
    DWORD code;                   // the system's code, when it was not
    core::Bytes oldSeen;          // what the held handle reads afterwards ("" when none is held)
    std::set<std::wstring> names; // the folder afterwards
};

void PrintTo(const ReplaceCase& c, std::ostream* os)
{
    *os << c.name;
}

const core::Bytes oldContent = "the old backdrop, longer than the new one";
const core::Bytes newContent = "new backdrop";

class Replace : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(Replace, KeepsTheFileWhatItIsAndLeavesNothingBeside)
{
    const ReplaceCase& c = GetParam();
    Folder folder;
    const HANDLE held = c.prepare(folder);

    core::FileResult<Way> result = os::win32::replaceFile(folder.bytes(L"target.bmp"), newContent);

    const core::Bytes seen = held ? readHandle(held) : "";
    if (held)
        CloseHandle(held);
    if (c.replaced) {
        ASSERT_TRUE(result.ok()) << result.error().reason;
        EXPECT_EQ(result.value(), c.way);
        EXPECT_EQ(get(folder.wide(L"target.bmp")), newContent);
    } else {
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().problem, core::Problem::System);
        EXPECT_EQ(result.error().code, static_cast<int>(c.code));
        EXPECT_FALSE(result.error().reason.empty());
        EXPECT_EQ(get(folder.wide(L"target.bmp")), oldContent);
    }
    EXPECT_EQ(seen, c.oldSeen);
    EXPECT_EQ(folder.names(), c.names);
}

HANDLE plain(const Folder& folder)
{
    put(folder.wide(L"target.bmp"), oldContent);
    return nullptr;
}

const std::set<std::wstring> justTarget{L"target.bmp"};

INSTANTIATE_TEST_SUITE_P(
    Targets, Replace,
    ::testing::Values(
        ReplaceCase{"missing", [](const Folder&) -> HANDLE { return nullptr; }, true, Way::New, 0,
                    "", justTarget},
        ReplaceCase{"plain", plain, true, Way::Atomic, 0, "", justTarget},
        // A reader that lets the file be deleted keeps the old file whole: the new one was
        // swapped in, never written over it.
        ReplaceCase{"read by someone who allows a swap",
                    [](const Folder& f) {
                        plain(f);
                        return holdOpen(f.wide(L"target.bmp"), shareAll);
                    },
                    true, Way::Atomic, 0, oldContent, justTarget},
        ReplaceCase{"held open without delete sharing",
                    [](const Folder& f) {
                        plain(f);
                        return holdOpen(f.wide(L"target.bmp"), FILE_SHARE_READ | FILE_SHARE_WRITE);
                    },
                    true, Way::InPlace, 0, newContent, justTarget},
        ReplaceCase{"held open without write sharing",
                    [](const Folder& f) {
                        plain(f);
                        return holdOpen(f.wide(L"target.bmp"), FILE_SHARE_READ);
                    },
                    false, Way::InPlace, ERROR_SHARING_VIOLATION, oldContent, justTarget},
        ReplaceCase{"read-only",
                    [](const Folder& f) {
                        plain(f);
                        SetFileAttributesW(f.wide(L"target.bmp").c_str(), FILE_ATTRIBUTE_READONLY);
                        return static_cast<HANDLE>(nullptr);
                    },
                    false, Way::InPlace, ERROR_ACCESS_DENIED, "", justTarget},
        // Both names keep naming one file, which now holds the new content.
        ReplaceCase{"hard-linked",
                    [](const Folder& f) {
                        plain(f);
                        CreateHardLinkW(f.wide(L"second name.bmp").c_str(),
                                        f.wide(L"target.bmp").c_str(), nullptr);
                        return holdOpen(f.wide(L"second name.bmp"), shareAll);
                    },
                    true,
                    Way::InPlace,
                    0,
                    newContent,
                    {L"target.bmp", L"second name.bmp"}}),
    [](const ::testing::TestParamInfo<ReplaceCase>& info) {
        std::string name;
        for (const char* p = info.param.name; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(ReplaceRefuses, WhatIsNoFileInAFolderThatExists)
{
    Folder folder;
    std::filesystem::create_directory(folder.wide(L"folder.bmp"));

    core::FileResult<Way> missingFolder =
        os::win32::replaceFile(folder.bytes(L"no such folder\\target.bmp"), newContent);
    ASSERT_FALSE(missingFolder.ok());
    EXPECT_EQ(missingFolder.error().problem, core::Problem::MissingFolder);
    EXPECT_EQ(missingFolder.error().path, folder.bytes(L"no such folder"));

    core::FileResult<Way> intoFolder =
        os::win32::replaceFile(folder.bytes(L"folder.bmp"), newContent);
    ASSERT_FALSE(intoFolder.ok());
    EXPECT_EQ(intoFolder.error().problem, core::Problem::NotRegular);
    EXPECT_EQ(intoFolder.error().kind, core::Kind::Folder);

    EXPECT_EQ(folder.names(), std::set<std::wstring>{L"folder.bmp"});
}

TEST(Copy, CopiesByteForByteAndSaysWhichSideFailed)
{
    Folder folder;
    core::Bytes every;
    for (int byte = 0; byte < 256; ++byte)
        every += static_cast<char>(byte);
    every += "\r\n\x1a tail";
    put(folder.wide(L"sunset.bmp"), every);
    put(folder.wide(L"target.bmp"), oldContent);

    ASSERT_TRUE(os::win32::copyFile(folder.bytes(L"sunset.bmp"), folder.bytes(L"target.bmp")));
    EXPECT_EQ(get(folder.wide(L"target.bmp")), every);
    EXPECT_EQ(get(folder.wide(L"sunset.bmp")), every);

    core::CopyStatus missing =
        os::win32::copyFile(folder.bytes(L"gone.bmp"), folder.bytes(L"target.bmp"));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().cause, core::CopyError::Cause::Source);
    EXPECT_EQ(missing.error().file.code, ERROR_FILE_NOT_FOUND);

    core::CopyStatus folderSource =
        os::win32::copyFile(*os::win32::narrow(folder.wide(L"")), folder.bytes(L"target.bmp"));
    ASSERT_FALSE(folderSource.ok());
    EXPECT_EQ(folderSource.error().cause, core::CopyError::Cause::Source);
    EXPECT_EQ(folderSource.error().file.kind, core::Kind::Folder);

    // A name longer than Windows takes (a runaway line of the settings file) is refused as such.
    core::CopyStatus runaway =
        os::win32::copyFile("C:\\" + core::Bytes(1 << 20, 'x'), folder.bytes(L"target.bmp"));
    ASSERT_FALSE(runaway.ok());
    EXPECT_EQ(runaway.error().cause, core::CopyError::Cause::Source);
    EXPECT_EQ(runaway.error().file.code, ERROR_FILENAME_EXCED_RANGE);

    core::CopyStatus missingFolder =
        os::win32::copyFile(folder.bytes(L"sunset.bmp"), folder.bytes(L"none\\target.bmp"));
    ASSERT_FALSE(missingFolder.ok());
    EXPECT_EQ(missingFolder.error().cause, core::CopyError::Cause::Target);
    EXPECT_EQ(missingFolder.error().file.problem, core::Problem::MissingFolder);
    EXPECT_EQ(get(folder.wide(L"target.bmp")), every);
}

// A file of a terabyte that takes next to no room: sparse, where the file system can.
bool makeTerabyte(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD returned = 0;
    DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
    LARGE_INTEGER size;
    size.QuadPart = LONGLONG{1} << 40;
    const bool made = SetFilePointerEx(file, size, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    return made;
}

// A panorama is copied a piece at a time, never read whole: a sparse file of a terabyte is a
// message (the disk has no room for its copy), given before a byte is written, and the old
// target stays, by either way of replacing it.
TEST(Copy, APanoramaLargerThanTheDiskIsAMessageNotAnEnd)
{
    Folder folder;
    ASSERT_TRUE(makeTerabyte(folder.wide(L"huge.bmp")));
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "rewritten in place" : "swapped in");
        put(folder.wide(L"target.bmp"), oldContent);
        const HANDLE reader =
            held ? holdOpen(folder.wide(L"target.bmp"), FILE_SHARE_READ | FILE_SHARE_WRITE)
                 : nullptr;
        core::CopyStatus copied =
            os::win32::copyFile(folder.bytes(L"huge.bmp"), folder.bytes(L"target.bmp"));
        if (reader)
            CloseHandle(reader);
        ASSERT_FALSE(copied.ok());
        EXPECT_EQ(copied.error().cause, core::CopyError::Cause::Target);
        EXPECT_EQ(copied.error().file.code, ERROR_DISK_FULL) << copied.error().file.reason;
        EXPECT_EQ(get(folder.wide(L"target.bmp")), oldContent);
        EXPECT_EQ(folder.names(), (std::set<std::wstring>{L"huge.bmp", L"target.bmp"}));
    }
    // Larger than the pieces it is copied in, and whole.
    core::Bytes large;
    for (int i = 0; large.size() < (5u << 20) / 2; ++i)
        large += std::to_string(i) + ",";
    put(folder.wide(L"large.bmp"), large);
    ASSERT_TRUE(os::win32::copyFile(folder.bytes(L"large.bmp"), folder.bytes(L"target.bmp")));
    EXPECT_EQ(get(folder.wide(L"target.bmp")), large);
}

// The names Windows is given lift the limit of MAX_PATH: the whole path, folded as Windows
// folds it, behind the prefix for a drive or a share; a device keeps its own form.
TEST(LongName, IsTheWholePathBehindThePrefix)
{
    wchar_t here[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, here);
    std::wstring cwd = here;
    if (cwd.back() != L'\\')
        cwd += L'\\';
    const struct {
        const wchar_t* path;
        std::wstring expected;
    } cases[] = {
        {L"C:\\aw\\fall_day1.bmp", L"\\\\?\\C:\\aw\\fall_day1.bmp"},
        {L"C:/aw/textures/../fall_day1.bmp", L"\\\\?\\C:\\aw\\fall_day1.bmp"},
        {L"\\\\server\\share\\fall_day1.bmp", L"\\\\?\\UNC\\server\\share\\fall_day1.bmp"},
        {L"\\\\?\\C:\\aw\\fall_day1.bmp", L"\\\\?\\C:\\aw\\fall_day1.bmp"},
        {L"\\\\.\\NUL", L"\\\\.\\NUL"},
        {L"fall_day1.bmp", L"\\\\?\\" + cwd + L"fall_day1.bmp"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(os::win32::longName(c.path), c.expected) << std::filesystem::path(c.path);
}

// A target whose path is longer than MAX_PATH is replaced, by either way, as a shorter one is,
// and the file beside it for the swap leaves nothing.
TEST(LongName, ATargetPastMaxPathIsReplaced)
{
    Folder folder;
    std::wstring deep = L"\\\\?\\" + folder.wide(L"");
    while (deep.back() == L'\\')
        deep.pop_back(); // the prefix folds no doubled separator
    for (int i = 0; deep.size() < 2 * MAX_PATH; ++i) {
        deep += L"\\a folder with a long name " + std::to_wstring(i);
        ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr)) << GetLastError();
    }
    const std::wstring target = deep.substr(4) + L"\\fall_day1.bmp";
    const core::Bytes name = *os::win32::narrow(target);
    ASSERT_GT(target.size(), MAX_PATH);
    ASSERT_TRUE(os::win32::replaceFile(name, oldContent));
    core::FileResult<Way> replaced = os::win32::replaceFile(name, newContent);
    ASSERT_TRUE(replaced.ok()) << replaced.error().reason;
    EXPECT_EQ(replaced.value(), Way::Atomic);
    EXPECT_EQ(os::win32::readFile(name).value(), newContent);
    std::set<std::wstring> left;
    WIN32_FIND_DATAW found;
    const HANDLE listing = FindFirstFileW((deep + L"\\*").c_str(), &found);
    ASSERT_NE(listing, INVALID_HANDLE_VALUE);
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            left.insert(found.cFileName);
    } while (FindNextFileW(listing, &found));
    FindClose(listing);
    EXPECT_EQ(left, std::set<std::wstring>{L"fall_day1.bmp"});
    // Taken down by the long names, which the folder's own clean-up does not use.
    DeleteFileW((deep + L"\\fall_day1.bmp").c_str());
    const std::size_t top = L"\\\\?\\"sv.size() + folder.wide(L"").size() - 1;
    for (; deep.size() > top; deep.resize(deep.rfind(L'\\')))
        RemoveDirectoryW(deep.c_str());
}

// A settings file of a terabyte (sparse) is refused by its size, before any memory is taken.
TEST(ReadFile, AFileTooLargeToHoldIsRefusedWithoutTakingItsRoom)
{
    Folder folder;
    ASSERT_TRUE(makeTerabyte(folder.wide(L"skyvane.ini")));
    core::FileResult<core::Bytes> read = os::win32::readFile(folder.bytes(L"skyvane.ini"));
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().problem, core::Problem::TooLarge);
    EXPECT_EQ(read.error().size, LONGLONG{1} << 40);
}

TEST(CreateIfMissing, CreatesAnEmptyFileAndChangesNoExistingOne)
{
    Folder folder;
    put(folder.wide(L"kept.ini"), "line\r\n");
    std::filesystem::create_directory(folder.wide(L"folder.ini"));

    ASSERT_TRUE(os::win32::createIfMissing(folder.bytes(L"new.ini")));
    EXPECT_EQ(get(folder.wide(L"new.ini")), "");
    ASSERT_TRUE(os::win32::createIfMissing(folder.bytes(L"kept.ini")));
    EXPECT_EQ(get(folder.wide(L"kept.ini")), "line\r\n");

    core::FileStatus intoFolder = os::win32::createIfMissing(folder.bytes(L"folder.ini"));
    ASSERT_FALSE(intoFolder.ok());
    EXPECT_EQ(intoFolder.error().kind, core::Kind::Folder);
    core::FileStatus missingFolder = os::win32::createIfMissing(folder.bytes(L"none\\a.ini"));
    ASSERT_FALSE(missingFolder.ok());
    EXPECT_EQ(missingFolder.error().problem, core::Problem::MissingFolder);
}

// Values are bytes in the ANSI code page, which the tests pin to 1252.
TEST(Text, HoldsWhatTheCodePageHoldsAndRefusesTheRest)
{
    ASSERT_EQ(GetACP(), 1252u) << "the tests expect LANG=C or an English locale";
    EXPECT_EQ(os::win32::narrow(L"M\u00fcnchen.bmp"), core::Bytes("M\xfc"
                                                                  "nchen.bmp"));
    EXPECT_EQ(os::win32::widen("M\xfc"
                               "nchen \x80.bmp"),
              L"M\u00fcnchen \u20ac.bmp");
    // A best fit would name another file: "O" for an omega, "a" for an a with a ring on top
    // of another mark.
    EXPECT_EQ(os::win32::narrow(L"\u03a9mega.bmp"), std::nullopt);
    EXPECT_EQ(os::win32::narrow(L"\u0101.bmp"), std::nullopt);
    for (int byte = 1; byte < 256; ++byte) {
        const core::Bytes one(1, static_cast<char>(byte));
        EXPECT_EQ(os::win32::narrow(os::win32::widen(one)), one) << "byte " << byte;
    }
}

// Values of a settings file in UTF-8 are UTF-8 until a read of one in the code page.
TEST(Text, ValuesInUtf8HoldEveryCharacter)
{
    os::win32::valuesInUtf8(true);
    EXPECT_EQ(os::win32::widen("M\xc3\xbcnchen \xe2\x82\xac.bmp"), L"M\u00fcnchen \u20ac.bmp");
    EXPECT_EQ(os::win32::narrow(L"\u03a9mega.bmp"), core::Bytes("\xce\xa9mega.bmp"));
    // A lone surrogate is no character, in UTF-8 either.
    EXPECT_EQ(os::win32::narrow(std::wstring(L"a\xd800")), std::nullopt);
    os::win32::valuesInUtf8(false);
    EXPECT_EQ(os::win32::narrow(L"M\u00fcnchen.bmp"), core::Bytes("M\xfcnchen.bmp"));
    EXPECT_EQ(os::win32::narrow(L"\u03a9mega.bmp"), std::nullopt);
}

} // namespace
