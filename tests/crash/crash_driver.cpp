// The file changes whose crash states the harness looks at, done once by the program's own
// Linux layer, and the look that the next copy takes afterwards:
//   crash_driver update PANORAMA TARGET   the background update: TARGET replaced by PANORAMA
//   crash_driver save PATH WHICH          a Save of one of two lists (WHICH 0 or 1) into PATH
//   crash_driver read PATH                PATH's content as the next copy reads it, on stdout:
//                                         the background copy's reading and the settings
//                                         window's, which must agree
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
        os::posix::PosixSystem system;
        // The background copy's first, as a copy started at login reads the file first.
        const auto opened = system.openForReading(argv[2]);
        if (!opened)
            return failed("open", opened.error());
        core::Bytes streamed;
        char piece[65536];
        for (;;) {
            const core::FileResult<std::size_t> got = opened.value()->read(piece, sizeof piece);
            if (!got)
                return failed("read", got.error());
            if (got.value() == 0)
                break;
            streamed.append(piece, got.value());
        }
        const core::FileResult<core::Bytes> read = system.readFile(argv[2]);
        if (!read)
            return failed("read", read.error());
        const core::Bytes& content = read.value();
        if (content != streamed) {
            std::fprintf(stderr, "the background copy read %zu bytes, the settings window %zu\n",
                         streamed.size(), content.size());
            return 1;
        }
        return std::fwrite(content.data(), 1, content.size(), stdout) == content.size() &&
                       std::fflush(stdout) == 0
                   ? 0
                   : 1;
    }
    return usage();
}
