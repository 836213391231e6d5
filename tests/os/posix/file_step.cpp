// One step of the program on files, as a copy of it takes it, for the tests that end or fail
// it at a chosen system call:
//   file_step save PATH CONTENT    saves the bytes of the file CONTENT as the settings file PATH
//   file_step update SOURCE TARGET copies the panorama SOURCE over the target TARGET
// Exit 0 when done; else 1, with "PROBLEM CODE" on standard output.
#include "os/posix/files.h"
#include "os/posix/posix_system.h"

#include <cstdio>
#include <cstring>

using namespace skyvane;

namespace {

int report(const core::FileError& error)
{
    std::printf("%d %d\n", static_cast<int>(error.problem), error.code);
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 4)
        return 2;
    if (std::strcmp(argv[1], "save") == 0) {
        const core::FileResult<core::Bytes> content = os::posix::readAll(argv[3]);
        if (!content)
            return 2;
        const core::FileStatus saved = os::posix::replaceWith(argv[2], content.value());
        return saved ? 0 : report(saved.error());
    }
    if (std::strcmp(argv[1], "update") == 0) {
        const core::CopyStatus copied = os::posix::copyOver(argv[2], argv[3]);
        return copied ? 0 : report(copied.error().file);
    }
    return 2;
}
