#include "os/win32/instance.h"

#include <cstdint>
#include <vector>

#include <windows.h>

#include <bcrypt.h>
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

std::wstring sha256Hex(const std::wstring& text)
{
    std::uint8_t digest[32] = {};
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) == 0) {
        BCRYPT_HASH_HANDLE hash = nullptr;
        if (BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) == 0) {
            BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(text.data())),
                           static_cast<ULONG>(text.size() * sizeof(wchar_t)), 0);
            BCryptFinishHash(hash, digest, sizeof digest, 0);
            BCryptDestroyHash(hash);
        }
        BCryptCloseAlgorithmProvider(algorithm, 0);
    }
    static constexpr wchar_t digits[] = L"0123456789abcdef";
    std::wstring hex;
    for (const std::uint8_t byte : digest) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

} // namespace

std::wstring instanceMutexName(const std::wstring& folder)
{
    return L"Local\\skyvane-" + sha256Hex(canonical(folder) + L"|" + userSid());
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
