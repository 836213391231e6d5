// The floor for the background copy: a C++ program that does what the copy does at its
// least, and nothing else. It waits on a timerfd that fires once a minute and every tenth
// minute copies a file over another with copy_file_range; no settings, no checks, no display.
//   floor_timer SOURCE TARGET [EVERY-MINUTES]
#include <cstdint>
#include <fcntl.h>
#include <string>

#include <sys/timerfd.h>
#include <unistd.h>

int main(int argc, char* argv[])
{
    if (argc < 3)
        return 2;
    const std::string source = argv[1];
    const std::string target = argv[2];
    const int every = argc > 3 ? std::stoi(argv[3]) : 10;
    const int timer = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    const itimerspec minute{{60, 0}, {60, 0}};
    ::timerfd_settime(timer, 0, &minute, nullptr);
    for (long tick = 1;; ++tick) {
        std::uint64_t expirations = 0;
        if (::read(timer, &expirations, sizeof expirations) != sizeof expirations)
            return 1;
        if (tick % every != 0)
            continue;
        const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
        const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        while (in >= 0 && out >= 0 &&
               ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0) > 0) {
        }
        ::close(in);
        ::close(out);
    }
}
