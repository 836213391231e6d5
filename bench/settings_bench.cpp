// Time per entry to write and to read the settings file at 10, 1,000 and 100,000 entries, the
// way the program does it: through the settings format and the Linux file layer.
//   settings_bench [FOLDER]
#include "core/settings.h"
#include "os/posix/posix_system.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Times each call on its own, sorts the durations and takes the middle one, so a few slow outliers
// do not move the result. With 7 rounds that is index 3. rounds must be at least 1, or the index
// falls outside an empty vector.
double medianNs(int rounds, const std::function<void()>& run)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        times.push_back(
            std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    namespace core = skyvane::core;
    std::string dir = std::string(argc > 1 ? argv[1] : "/tmp") + "/skyvane-settings-XXXXXX";
    // mkdtemp replaces the X's inside dir itself, so path can only be built after this call.
    if (!::mkdtemp(dir.data())) {
        std::fprintf(stderr, "cannot make a work folder\n");
        return 1;
    }
    const std::string path = dir + "/" + core::settings::fileName;
    skyvane::os::posix::PosixSystem system;
    std::printf("settings file in %s, time per entry (median); 'extra' leaves out the fixed "
                "cost of\nthe 10-entry file (opening, writing the new file out to the disk "
                "before it is renamed\nover the old one; opening and locking for a read)\n",
                dir.c_str());
    std::printf("%8s %12s %12s %14s %14s %10s\n", "entries", "write ns", "read ns", "extra write",
                "extra read", "write ms");
    // Filled by the 10-entry pass and subtracted in the later ones, so 10 must stay first in the
    // list of sizes.
    double baseWrite = 0;
    double baseRead = 0;
    bool failed = false;
    for (const int entries : {10, 1000, 100000}) {
        core::settings::Values values{
            "/home/you/.aw/cache/art/objects/textures/fall_day1.bmp", "10", {}};
        for (int i = 0; i < entries; ++i)
            values.panoramas.push_back("/home/you/Pictures/panoramas/sky " + std::to_string(i) +
                                       ".bmp");
        const int rounds = entries >= 100000 ? 7 : 51;
        // A failure only sets the flag: the remaining rounds and sizes still run and print, and
        // the exit code tells at the end.
        const double write = medianNs(rounds, [&] {
            if (!core::settings::write(system, path, values))
                failed = true;
        });
        // Reads back the file that the last timed write left, so it must follow the writes. The
        // entry count is compared within the timed call.
        const double read = medianNs(rounds, [&] {
            const auto loaded = core::settings::load(system, path);
            if (!loaded || loaded.value().panoramas.size() != values.panoramas.size())
                failed = true;
        });
        if (entries == 10) {
            baseWrite = write;
            baseRead = read;
            std::printf("%8d %12.1f %12.1f %14s %14s %10.2f\n", entries, write / entries,
                        read / entries, "-", "-", write / 1e6);
        } else {
            // Subtracting the 10-entry time cancels the cost that does not grow with the list. If
            // 10 entries took 50,000 ns and 1,000 took 1,040,000 ns, the extra would be 990,000 /
            // 990 = 1,000 ns per entry.
            std::printf("%8d %12.1f %12.1f %14.1f %14.1f %10.2f\n", entries, write / entries,
                        read / entries, (write - baseWrite) / (entries - 10),
                        (read - baseRead) / (entries - 10), write / 1e6);
        }
    }
    ::unlink(path.c_str());
    ::rmdir(dir.c_str());
    if (failed) {
        std::fprintf(stderr, "a write or a read of the settings file failed\n");
        return 1;
    }
    return 0;
}
