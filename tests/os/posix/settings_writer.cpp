// Saves settings into the file PATH, TIMES times, taking two settings in turn: those of the
// files A and B when given, two built-in ones otherwise.
//   settings_writer PATH TIMES [A B]
#include "alternating_values.h"
#include "core/settings.h"
#include "os/posix/posix_system.h"

#include <cstdio>
#include <cstdlib>

namespace {

using namespace skyvane;

bool valuesOf(core::System& system, const char* file, core::settings::Values& values)
{
    const auto read = core::settings::load(system, file);
    if (!read)
        return false;
    const core::settings::Contents& contents = read.value();
    values = {contents.target.value_or(""), contents.interval.value_or(""), contents.panoramas};
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: settings_writer PATH TIMES [A B]\n");
        return 2;
    }
    os::posix::PosixSystem system;
    const core::Bytes path = argv[1];
    const int times = std::atoi(argv[2]);
    core::settings::Values values[] = {test::alternatingValues(0), test::alternatingValues(1)};
    if (argc == 5 &&
        (!valuesOf(system, argv[3], values[0]) || !valuesOf(system, argv[4], values[1]))) {
        std::fprintf(stderr, "cannot read %s or %s\n", argv[3], argv[4]);
        return 2;
    }
    for (int i = 0; i < times; ++i) {
        if (const auto written = core::settings::write(system, path, values[i % 2]); !written) {
            const core::settings::Error& error = written.error();
            std::fprintf(stderr, "write failed: %s%s%s\n",
                         error.io ? error.io->path.c_str() : "a line break", error.io ? ": " : "",
                         error.io ? error.io->reason.c_str() : "");
            return 1;
        }
    }
    return 0;
}
