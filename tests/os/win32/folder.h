#pragma once

#include "os/win32/files.h"
#include "os/win32/text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include <windows.h>

namespace skyvane::test {

// A fresh folder of the system's temporary folder, removed with everything in it.
class Folder {
public:
    Folder()
    {
        wchar_t base[MAX_PATH];
        GetTempPathW(MAX_PATH, base);
        path_ = std::filesystem::path(base) /
                (L"skyvane-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                 std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(counter_++));
        std::filesystem::create_directories(path_);
    }
    ~Folder()
    {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path_))
            SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::wstring wide(const std::wstring& name) const { return (path_ / name).wstring(); }
    core::Bytes bytes(const std::wstring& name) const { return *os::win32::narrow(wide(name)); }
    std::set<std::wstring> names() const
    {
        std::set<std::wstring> found;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            found.insert(entry.path().filename().wstring());
        return found;
    }

private:
    std::filesystem::path path_;
    static inline int counter_ = 0;
};

inline void put(const std::wstring& path, const core::Bytes& content)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(file);
}

inline core::Bytes get(const std::wstring& path)
{
    core::FileResult<core::Bytes> read = os::win32::readFile(*os::win32::narrow(path));
    return read ? read.value() : "(unreadable: " + read.error().reason + ")";
}

} // namespace skyvane::test
