// Asks the previous-instance question for the program folder argv[1], prints "previous" or
// "first", and then stays alive, holding its registration, until its standard input closes.
#include "platform/instance_registry.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    skyvane::platform::InstanceRegistry registry(QString::fromLocal8Bit(argv[1]));
    std::puts(registry.previousInstance() ? "previous" : "first");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}
