// Asks the previous-instance question for the program folder argv[1] (with the private folder
// argv[2] in place of the user's own in /tmp when given), prints "previous" or "first", and
// then stays alive, holding its registration, until its standard input closes. With
// --background first, it asks for the background role instead, as the launcher's copy does.
#include "os/posix/instance_registry.h"

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[])
{
    const bool background = argc > 1 && std::strcmp(argv[1], "--background") == 0;
    if (background) {
        --argc;
        ++argv;
    }
    if (argc != 2 && argc != 3)
        return 2;
    skyvane::os::posix::InstanceRegistry registry(argv[1], argc == 3 ? argv[2] : "");
    if (background)
        static_cast<void>(registry.takeBackgroundRole());
    std::puts(registry.previousInstance() ? "previous" : "first");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}
