// Copies SOURCE over TARGET TIMES times, as a background copy's updates would, and prints
// "failures N" with the first failure's words on standard error.
//   copy_loop SOURCE TARGET TIMES
#include "os/posix/files.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    if (argc != 4)
        return 2;
    int failures = 0;
    for (int i = 0, times = std::atoi(argv[3]); i < times; ++i) {
        const skyvane::core::CopyStatus copied = skyvane::os::posix::copyOver(argv[1], argv[2]);
        if (!copied && failures++ == 0)
            std::fprintf(stderr, "%s: %s\n", copied.error().file.path.c_str(),
                         copied.error().file.reason.c_str());
    }
    std::printf("failures %d\n", failures);
    return failures == 0 ? 0 : 1;
}
