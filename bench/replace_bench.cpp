// Replacing a target through the panorama update, beside `cp` of the same file in the same run.
// Prints the median of several rounds; never fails on a figure.
#include "rotation/update.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int rounds = 5;

double medianMs(const std::function<void()>& run)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

bool makeFile(const QString& path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk(1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<char>(i * 131 + 7);
    for (qint64 written = 0; written < bytes; written += chunk.size())
        file.write(chunk.constData(), std::min<qint64>(chunk.size(), bytes - written));
    return file.flush();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QTemporaryDir dir(base.isEmpty() ? QDir::tempPath() + "/skyvane-bench-XXXXXX"
                                     : base + "/skyvane-bench-XXXXXX");
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a work folder\n");
        return 1;
    }
    std::printf("replacing a target (median of %d rounds) in %s\n", rounds, qPrintable(dir.path()));
    std::printf("%8s %12s %12s %8s\n", "size", "update ms", "cp ms", "ratio");
    for (const int mib : {1, 16, 128}) {
        const QString source = dir.filePath(QString("panorama-%1.bmp").arg(mib));
        const QString target = dir.filePath("fall_day1.bmp");
        if (!makeFile(source, qint64(mib) * 1024 * 1024) || !makeFile(target, 1024)) {
            std::fprintf(stderr, "cannot write the test files\n");
            return 1;
        }
        const double update = medianMs([&] {
            if (const auto error = skyvane::rotation::replaceTarget(source, target))
                std::fprintf(stderr, "update failed: %s: %d\n", qPrintable(error->file.path),
                             error->file.code);
        });
        const double cp = medianMs([&] { QProcess::execute("cp", {source, target}); });
        std::printf("%5d MiB %12.2f %12.2f %8.2f\n", mib, update, cp, update / cp);
        QFile::remove(source);
    }
    return 0;
}
