// Replacing a target through the panorama update, beside `cp` over the target and beside `cp`
// to a temporary name plus `mv` (the same atomic work), in each folder given (a tmpfs and a
// disk folder, say). The page cache is written out before every run. Prints medians and
// ratios; never fails on a figure.
//   replace_bench FOLDER...
#include "rotation/update.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <unistd.h>

namespace {

double medianMs(int rounds, const std::function<void()>& run)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        ::sync();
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

bool benchIn(const QString& base)
{
    QTemporaryDir dir(base + "/skyvane-bench-XXXXXX");
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a work folder in %s\n", qPrintable(base));
        return false;
    }
    std::printf("in %s (medians)\n", qPrintable(base));
    std::printf("%8s %11s %9s %13s %9s %11s\n", "size", "update ms", "cp ms", "cp + mv ms",
                "vs cp", "vs cp + mv");
    const QString target = dir.filePath("fall_day1.bmp");
    const QString temporary = dir.filePath("fall_day1.bmp.tmp");
    for (const int mib : {1, 16, 128, 512}) {
        const int rounds = mib >= 512 ? 3 : 7;
        const QString source = dir.filePath(QString("panorama-%1.bmp").arg(mib));
        if (!makeFile(source, qint64(mib) * 1024 * 1024) || !makeFile(target, 1024)) {
            std::fprintf(stderr, "cannot write the test files\n");
            return false;
        }
        const double update = medianMs(rounds, [&] {
            if (const auto error = skyvane::rotation::replaceTarget(source, target))
                std::fprintf(stderr, "update failed: %s: %d\n", qPrintable(error->file.path),
                             error->file.code);
        });
        const double cp = medianMs(rounds, [&] { QProcess::execute("cp", {source, target}); });
        const double cpMv = medianMs(rounds, [&] {
            QProcess::execute("cp", {source, temporary});
            QProcess::execute("mv", {temporary, target});
        });
        std::printf("%4d MiB %11.2f %9.2f %13.2f %9.2f %11.2f\n", mib, update, cp, cpMv,
                    update / cp, update / cpMv);
        QFile::remove(source);
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList folders;
    for (int i = 1; i < argc; ++i)
        folders.append(QString::fromLocal8Bit(argv[i]));
    if (folders.isEmpty())
        folders.append(QDir::tempPath());
    for (const QString& folder : folders) {
        if (!benchIn(folder))
            return 1;
        std::printf("\n");
    }
    return 0;
}
