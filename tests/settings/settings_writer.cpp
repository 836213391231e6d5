// Saves the two alternating settings into the file named by argv[1], argv[2] times in turn.
#include "alternating_values.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int times = QString::fromLocal8Bit(argv[2]).toInt();
    const skyvane::settings::Values values[] = {skyvane::test::alternatingValues(0),
                                                skyvane::test::alternatingValues(1)};
    for (int i = 0; i < times; ++i) {
        if (const auto error = skyvane::settings::write(path, values[i % 2])) {
            std::fprintf(stderr, "write failed: %s\n", qPrintable(error->reason));
            return 1;
        }
    }
    return 0;
}
