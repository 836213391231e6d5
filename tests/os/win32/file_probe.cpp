// Runs one call of the Windows file layer and prints what came of it, for the script tests that
// prepare what a Windows program cannot make under Wine (symbolic links, other file systems):
//   win32_file_probe copy SOURCE TARGET     the panorama update
//   win32_file_probe write TARGET TEXT      the settings file's save
// prints "ok", or "source"/"target", the problem's number, the system's code and its words.
#include "os/win32/files.h"
#include "os/win32/text.h"

#include <cstdio>
#include <string>

namespace {

using namespace skyvane;

int report(const char* side, const core::FileError& error)
{
    std::printf("%s %d %d %s\n", side, static_cast<int>(error.problem), error.code,
                error.reason.c_str());
    return 1;
}

} // namespace

int wmain(int argc, wchar_t* argv[])
{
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
