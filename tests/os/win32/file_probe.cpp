// Runs one call of the Windows file layer and prints what came of it, for the script tests that
// prepare what a Windows program cannot make under Wine (symbolic links, other file systems):
//   win32_file_probe copy SOURCE TARGET     the panorama update
//   win32_file_probe write TARGET TEXT      the settings file's save
// prints "ok", or "source"/"target", the problem's number, the system's code and its words.
//   win32_file_probe save TARGET CONTENT K TRACE
// saves the bytes of the file CONTENT over TARGET and ends the process at once (exit code 86),
// as a crash would, just before the K-th change to a file (never for 0); one that lives writes
// the changes it made, a letter each, to the file TRACE.
//   win32_file_probe read FILE               the settings file's read: its bytes, on stdout
#include "os/win32/file_io.h"
#include "os/win32/files.h"
#include "os/win32/text.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <windows.h>

namespace {

using namespace skyvane;

int report(const char* side, const core::FileError& error)
{
    std::printf("%s %d %d %s\n", side, static_cast<int>(error.problem), error.code,
                error.reason.c_str());
    return 1;
}

long long killAt = 0;
long long changes = 0;
std::string trace;

void watch(os::win32::Change change)
{
    if (++changes == killAt)
        TerminateProcess(GetCurrentProcess(), 86);
    trace += "cwfsrd"[static_cast<int>(change)];
}

int save(const wchar_t* target, const wchar_t* contentFile, const wchar_t* k,
         const wchar_t* traceFile)
{
    const core::FileResult<core::Bytes> content =
        os::win32::readFile(os::win32::narrowLossy(contentFile));
    if (!content)
        return report("content", content.error());
    killAt = std::wcstoll(k, nullptr, 10);
    os::win32::watchChanges(watch);
    const core::FileResult<os::win32::Way> written =
        os::win32::replaceFile(os::win32::narrowLossy(target), content.value());
    os::win32::watchChanges(nullptr);
    if (!written)
        return report("target", written.error());
    return os::win32::replaceFile(os::win32::narrowLossy(traceFile), trace) ? 0 : 3;
}

} // namespace

int read(const wchar_t* path)
{
    const core::FileResult<core::Bytes> content = os::win32::readFile(os::win32::narrowLossy(path));
    if (!content)
        return report("source", content.error());
    DWORD written = 0;
    return WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), content.value().data(),
                     static_cast<DWORD>(content.value().size()), &written, nullptr)
               ? 0
               : 3;
}

int wmain(int argc, wchar_t* argv[])
{
    if (argc == 3 && std::wstring(argv[1]) == L"read")
        return read(argv[2]);
    if (argc == 6 && std::wstring(argv[1]) == L"save")
        return save(argv[2], argv[3], argv[4], argv[5]);
    if (argc != 4)
        return 2;
    const std::wstring verb = argv[1];
    const core::Bytes first = os::win32::narrowLossy(argv[2]);
    const core::Bytes second = os::win32::narrowLossy(argv[3]);
    if (verb == L"copy") {
        const core::CopyStatus copied = os::win32::copyFile(first, second);
        if (!copied)
            return report(copied.error().cause == core::CopyError::Cause::Source ? "source"
                                                                                 : "target",
                          copied.error().file);
    } else if (verb == L"write") {
        const core::FileResult<os::win32::Way> written = os::win32::replaceFile(first, second);
        if (!written)
            return report("target", written.error());
    } else {
        return 2;
    }
    std::puts("ok");
    return 0;
}
