#include "os/win32/folder_draw.h"

#include "os/win32/files.h"
#include "os/win32/text.h"

#include <string>

#include <windows.h>

namespace skyvane::os::win32 {

namespace {

core::FileError folderError(const core::Bytes& folder, DWORD code)
{
    return {core::Problem::System, folder, static_cast<int>(code), systemMessage(code),
            core::Kind::Folder};
}

struct Search {
    HANDLE handle = INVALID_HANDLE_VALUE;
    ~Search()
    {
        if (handle != INVALID_HANDLE_VALUE)
            FindClose(handle);
    }
};

} // namespace

bool isFolder(const core::Bytes& path)
{
    if (path.empty() || path.find('\0') != core::Bytes::npos)
        return false;
    const DWORD attributes = GetFileAttributesW(longName(widen(path)).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

core::FileResult<std::optional<core::Bytes>> drawFromFolder(const core::Bytes& folder,
                                                            const core::Pick& pick)
{
    const bool endsInSeparator = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
    const core::Bytes joined = endsInSeparator ? folder : folder + '\\';
    // Every name, matched here: the pattern "*.bmp" would also match a long name whose short
    // 8.3 name ends in .BMP.
    WIN32_FIND_DATAW found{};
    Search search;
    search.handle =
        FindFirstFileExW(longName(widen(joined) + L"*").c_str(), FindExInfoBasic, &found,
                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search.handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // An empty folder of a drive's root has not even "." and "..".
        if (code == ERROR_FILE_NOT_FOUND)
            return std::optional<core::Bytes>();
        return core::fail(folderError(folder, code));
    }
    core::Reservoir reservoir(pick);
    std::wstring chosen;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        const std::wstring name = found.cFileName;
        const std::optional<core::Bytes> narrowName = narrow(name);
        if (!narrowName || !core::isBitmapName(*narrowName))
            continue;
        if (reservoir.offer())
            chosen = name;
    } while (FindNextFileW(search.handle, &found));
    if (const DWORD code = GetLastError(); code != ERROR_NO_MORE_FILES)
        return core::fail(folderError(folder, code));
    if (reservoir.seen() == 0)
        return std::optional<core::Bytes>();
    return std::optional<core::Bytes>(joined + *narrow(chosen));
}

} // namespace skyvane::os::win32
