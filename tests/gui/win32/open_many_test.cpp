#include "gui/win32/open_many.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using skyvane::gui::win32::chosenFiles;

namespace {

// What the dialog leaves in its buffer, NULs included, and the offset it gives.
struct Buffer {
    std::wstring text;
    WORD offset;
};

TEST(OpenMany, TheDialogsListOfNamesBecomesFullPathsInItsOrder)
{
    using Paths = std::vector<std::wstring>;
    const struct {
        const char* name;
        Buffer buffer;
        Paths files;
    } cases[] = {
        {"one file", {std::wstring(L"C:\\p\\a.bmp\0\0", 13), 5}, {L"C:\\p\\a.bmp"}},
        {"two, in the dialog's order",
         {std::wstring(L"C:\\p\0b.bmp\0a.bmp\0\0", 19), 5},
         {L"C:\\p\\b.bmp", L"C:\\p\\a.bmp"}},
        {"two in a drive's root",
         {std::wstring(L"C:\\\0a.bmp\0b b.bmp\0\0", 20), 4},
         {L"C:\\a.bmp", L"C:\\b b.bmp"}},
        {"one file in a drive's root", {std::wstring(L"C:\\a.bmp\0\0", 10), 3}, {L"C:\\a.bmp"}},
        {"a long name",
         {std::wstring(L"\\\\?\\Z:\\x\0y.bmp\0\0", 16), 9},
         {L"\\\\?\\Z:\\x\\y.bmp"}},
        {"nothing", {std::wstring(L"\0\0", 2), 0}, {}},
    };
    for (const auto& c : cases) {
        // The rest of the dialog's buffer is whatever it held before.
        std::wstring room = c.buffer.text + std::wstring(20, L'x');
        EXPECT_EQ(chosenFiles(room.data(), room.size(), c.buffer.offset), c.files) << c.name;
    }
    // A buffer the dialog filled to its end without the closing NUL loses nothing before it.
    const std::wstring full(L"C:\\p\0a.bmp\0b.bmp", 16);
    EXPECT_EQ(chosenFiles(full.data(), full.size(), 5), (Paths{L"C:\\p\\a.bmp", L"C:\\p\\b.bmp"}));
}

} // namespace
