// The file changes whose crash states the harness looks at, done once by the program's own
// Linux layer, and the look that the next copy takes afterwards:
//   crash_driver update PANORAMA TARGET   the background update: TARGET replaced by PANORAMA
//   crash_driver save PATH WHICH          a Save of one of two lists (WHICH 0 or 1) into PATH
//   crash_driver read PATH                PATH's content as the next copy reads it, on stdout
// Only the layer's public calls, so that the harness keeps testing whatever the layer does
// inside them.
#include "alternating_values.h"
#include "core/settings.h"
#include "os/posix/files.h"
#include "os/posix/posix_system.h"

#include <cstdio>
#include <cstring>

namespace {

using namespace skyvane;

int usage()
{
    std::fprintf(stderr, "usage: crash_driver update PANORAMA TARGET\n"
                         "       crash_driver save PATH 0|1\n"
                         "       crash_driver read PATH\n");
    return 2;
}

int failed(const char* what, const core::FileError& error)
{
    std::fprintf(stderr, "%s failed: %s: %s\n", what, error.path.c_str(), error.reason.c_str());
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 3)
        return usage();
    const char* command = argv[1];
    if (std::strcmp(command, "update") == 0 && argc == 4) {
        const core::CopyStatus copied = os::posix::copyOver(argv[2], argv[3]);
        return copied ? 0 : failed("update", copied.error().file);
    }
    if (std::strcmp(command, "save") == 0 && argc == 4 &&
        (std::strcmp(argv[3], "0") == 0 || std::strcmp(argv[3], "1") == 0)) {
        os::posix::PosixSystem system;
        const core::settings::Values values = test::alternatingValues(argv[3][0] - '0');
        const auto written = core::settings::write(system, argv[2], values);
        if (written)
            return 0;
        if (written.error().io)
            return failed("save", *written.error().io);
        std::fprintf(stderr, "save failed: a value holds a line break\n");
        return 1;
    }
    if (std::strcmp(command, "read") == 0 && argc == 3) {
        const core::FileResult<core::Bytes> read = os::posix::readAll(argv[2]);
        if (!read)
            return failed("read", read.error());
        const core::Bytes& content = read.value();
        return std::fwrite(content.data(), 1, content.size(), stdout) == content.size() &&
                       std::fflush(stdout) == 0
                   ? 0
                   : 1;
    }
    return usage();
}
