// Time per entry to write and to read the settings file at 10, 1,000 and 100,000 entries.
#include "settings/settings_file.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double medianNs(int rounds, const std::function<void()>& run)
{
    std::vector<qint64> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        times.push_back(timer.nsecsElapsed());
    }
    std::sort(times.begin(), times.end());
    return static_cast<double>(times[times.size() / 2]);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(skyvane::settings::fileName);
    std::printf("settings file, time per entry (median); 'extra' leaves out the fixed cost of\n"
                "the 10-entry file (opening, syncing and renaming)\n");
    std::printf("%8s %12s %12s %14s %14s\n", "entries", "write ns", "read ns", "extra write",
                "extra read");
    double baseWrite = 0;
    double baseRead = 0;
    for (const int entries : {10, 1000, 100000}) {
        skyvane::settings::Values values{
            "/home/you/.aw/cache/art/objects/textures/fall_day1.bmp", "10", {}};
        for (int i = 0; i < entries; ++i)
            values.panoramas.append(
                QStringLiteral("/home/you/Pictures/panoramas/sky %1.bmp").arg(i));
        const int rounds = entries >= 100000 ? 7 : 51;
        const double write = medianNs(rounds, [&] {
            if (skyvane::settings::write(path, values))
                std::fprintf(stderr, "write failed\n");
        });
        const double read = medianNs(rounds, [&] {
            if (skyvane::settings::read(path).contents.panoramas.size() != entries)
                std::fprintf(stderr, "read gave the wrong entries\n");
        });
        if (entries == 10) {
            baseWrite = write;
            baseRead = read;
            std::printf("%8d %12.1f %12.1f %14s %14s\n", entries, write / entries, read / entries,
                        "-", "-");
        } else {
            std::printf("%8d %12.1f %12.1f %14.1f %14.1f\n", entries, write / entries,
                        read / entries, (write - baseWrite) / (entries - 10),
                        (read - baseRead) / (entries - 10));
        }
    }
    return 0;
}
