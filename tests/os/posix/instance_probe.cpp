// Asks the previous-instance question for the program folder argv[1] (with the private runtime
// folder argv[2] when given), prints "previous" or "first", and then stays alive, holding its
// registration, until its standard input closes.
#include "os/posix/instance_registry.h"

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 2 && argc != 3)
        return 2;
    skyvane::os::posix::InstanceRegistry registry(argv[1], argc == 3 ? argv[2] : "");
    std::puts(registry.previousInstance() ? "previous" : "first");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}
