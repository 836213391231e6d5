// Saves settings into the file PATH, TIMES times, taking two settings in turn: those of the
// files A and B when given, two built-in ones otherwise.
//   settings_writer PATH TIMES [A B]
#include "alternating_values.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

bool valuesOf(const char* file, skyvane::settings::Values& values)
{
    const skyvane::settings::ReadResult read =
        skyvane::settings::read(QString::fromLocal8Bit(file));
    if (read.error)
        return false;
    values = {read.contents.target.value_or(QString()), read.contents.interval.value_or(QString()),
              read.contents.panoramas};
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: settings_writer PATH TIMES [A B]\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int times = QString::fromLocal8Bit(argv[2]).toInt();
    skyvane::settings::Values values[] = {skyvane::test::alternatingValues(0),
                                          skyvane::test::alternatingValues(1)};
    if (argc == 5 && (!valuesOf(argv[3], values[0]) || !valuesOf(argv[4], values[1]))) {
        std::fprintf(stderr, "cannot read %s or %s\n", argv[3], argv[4]);
        return 2;
    }
    for (int i = 0; i < times; ++i) {
        if (const auto error = skyvane::settings::write(path, values[i % 2])) {
            std::fprintf(stderr, "write failed: %s\n",
                         error->io ? qPrintable(error->io->path) : "a line break");
            return 1;
        }
    }
    return 0;
}
