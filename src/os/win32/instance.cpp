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
    // Loaded for the one hash a copy makes, and let go again: the background copy keeps the
    // library of all of Windows' cryptography out of its memory for the rest of its life.
    HMODULE library = LoadLibraryW(L"bcrypt.dll");
    if (!library)
        return {};
    auto get = [&](const char* name) {
        return reinterpret_cast<void*>(GetProcAddress(library, name));
    };
    const auto open = reinterpret_cast<decltype(&BCryptOpenAlgorithmProvider)>(
        get("BCryptOpenAlgorithmProvider"));
    const auto create = reinterpret_cast<decltype(&BCryptCreateHash)>(get("BCryptCreateHash"));
    const auto data = reinterpret_cast<decltype(&BCryptHashData)>(get("BCryptHashData"));
    const auto finish = reinterpret_cast<decltype(&BCryptFinishHash)>(get("BCryptFinishHash"));
    const auto destroy = reinterpret_cast<decltype(&BCryptDestroyHash)>(get("BCryptDestroyHash"));
    const auto close = reinterpret_cast<decltype(&BCryptCloseAlgorithmProvider)>(
        get("BCryptCloseAlgorithmProvider"));
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (open && create && data && finish && destroy && close &&
        open(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) == 0) {
        BCRYPT_HASH_HANDLE hash = nullptr;
        if (create(algorithm, &hash, nullptr, 0, nullptr, 0, 0) == 0) {
            data(hash, reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(text.data())),
                 static_cast<ULONG>(text.size() * sizeof(wchar_t)), 0);
            finish(hash, digest, sizeof digest, 0);
            destroy(hash);
        }
        close(algorithm, 0);
    }
    FreeLibrary(library);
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
