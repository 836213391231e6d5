#include "os/win32/win32_system.h"

#include "os/win32/files.h"
#include "os/win32/folder_draw.h"
#include "os/win32/instance.h"
#include "os/win32/text.h"

#include <malloc.h>
#include <vector>

#include <windows.h>

namespace skyvane::os::win32 {

std::wstring programFolderWide()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length < buffer.size()) {
            std::wstring path(buffer.data(), length);
            return path.substr(0, path.find_last_of(L'\\'));
        }
        buffer.resize(buffer.size() * 2);
    }
}

core::Bytes Win32System::programFolder()
{
    const std::wstring folder = programFolderWide();
    if (std::optional<core::Bytes> bytes = narrow(folder))
        return *bytes;
    // A folder whose name the ANSI code page cannot hold still has a short name that it can.
    std::vector<wchar_t> shortName(32768);
    const DWORD length =
        GetShortPathNameW(folder.c_str(), shortName.data(), static_cast<DWORD>(shortName.size()));
    if (length > 0 && length < shortName.size())
        if (std::optional<core::Bytes> bytes = narrow(std::wstring(shortName.data(), length)))
            return *bytes;
    return narrowLossy(folder);
}

bool Win32System::previousInstance()
{
    if (!previous_) {
        const std::wstring folder = programFolderWide();
        previous_ = takeInstanceMutex(instanceMutexName(folder));
        // The first copy is the background copy; the mark tells so to copies that come while
        // only settings windows are left.
        if (!*previous_)
            static_cast<void>(takeInstanceMutex(backgroundMutexName(folder)));
    }
    return *previous_;
}

bool Win32System::takeBackgroundRole()
{
    if (!previous_) {
        const std::wstring folder = programFolderWide();
        static_cast<void>(takeInstanceMutex(instanceMutexName(folder)));
        previous_ = takeInstanceMutex(backgroundMutexName(folder));
    }
    return !*previous_;
}

bool Win32System::backgroundRuns() const
{
    return mutexHeld(backgroundMutexName(programFolderWide()));
}

core::FileStatus Win32System::createIfMissing(const core::Bytes& path)
{
    return win32::createIfMissing(path);
}

core::FileResult<core::Bytes> Win32System::readFile(const core::Bytes& path)
{
    return win32::readFile(path);
}

core::FileStatus Win32System::writeFile(const core::Bytes& path, const core::Bytes& content)
{
    if (core::FileResult<Way> written = replaceFile(path, content); !written)
        return core::fail(written.error());
    return {};
}

core::CopyStatus Win32System::copyFile(const core::Bytes& source, const core::Bytes& target)
{
    return win32::copyFile(source, target);
}

void Win32System::settleFile(const core::Bytes& path)
{
    win32::settle(path);
}

bool Win32System::isFolder(const core::Bytes& path)
{
    return win32::isFolder(path);
}

core::FileResult<std::optional<core::Bytes>> Win32System::drawFromFolder(const core::Bytes& folder,
                                                                         const core::Pick& pick)
{
    return win32::drawFromFolder(folder, pick);
}

void Win32System::valuesAreUtf8(bool utf8)
{
    valuesInUtf8(utf8);
}

void Win32System::returnFreedMemory()
{
    // The C run time's heap and the process heap each keep freed blocks for later.
    _heapmin();
    HeapCompact(GetProcessHeap(), 0);
}

} // namespace skyvane::os::win32
