#include "os/win32/instance.h"

#include "core/sha256.h"

#include <cstdint>
#include <vector>

#include <windows.h>

#include <sddl.h>

namespace skyvane::os::win32 {

namespace {

// The folder as the file system names it: drive letters, 8.3 names, "..", a subst drive or a
// link all come to one path; NTFS ignores case, so the case goes too.
std::wstring canonical(const std::wstring& folder)
{
    std::wstring path = folder;
    HANDLE handle = CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        std::vector<wchar_t> buffer(32768);
        const DWORD length = GetFinalPathNameByHandleW(
            handle, buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
        if (length > 0 && length < buffer.size())
            path.assign(buffer.data(), length);
        CloseHandle(handle);
    }
    if (!path.empty())
        CharUpperBuffW(path.data(), static_cast<DWORD>(path.size()));
    return path;
}

std::wstring userSid()
{
    std::wstring sid;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return sid;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<std::uint8_t> buffer(size);
    wchar_t* text = nullptr;
    if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size) &&
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
        sid = text;
        LocalFree(text);
    }
    CloseHandle(token);
    return sid;
}

// The digest of the text's UTF-16 bytes, by the core's SHA-256, as Linux names its registry.
std::wstring sha256Hex(const std::wstring& text)
{
    const core::Bytes bytes(reinterpret_cast<const char*>(text.data()),
                            text.size() * sizeof(wchar_t));
    const core::Bytes hex = core::sha256Hex(bytes);
    return std::wstring(hex.begin(), hex.end());
}

} // namespace

std::wstring instanceMutexName(const std::wstring& folder)
{
    return L"Local\\skyvane-" + sha256Hex(canonical(folder) + L"|" + userSid());
}

std::wstring backgroundMutexName(const std::wstring& folder)
{
    return instanceMutexName(folder) + L"-background";
}

bool mutexHeld(const std::wstring& name)
{
    HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
    if (mutex == nullptr)
        return GetLastError() == ERROR_ACCESS_DENIED; // there, and someone else's to open
    CloseHandle(mutex);
    return true;
}

bool takeInstanceMutex(const std::wstring& name)
{
    // Never closed: the handle is the mark, and it goes with the process.
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    const DWORD code = GetLastError();
    // A name that cannot be taken counts as taken: one settings window too many is better than
    // two copies rotating the backdrop.
    return mutex == nullptr || code == ERROR_ALREADY_EXISTS;
}

} // namespace skyvane::os::win32
