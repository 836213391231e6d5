#include "os/posix/fd.h"

#include <cerrno>
#include <ctime>

#include <sys/file.h>
#include <unistd.h>

namespace skyvane::os::posix {

void Fd::reset()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool lockWithin(int fd, int operation, int waitMs)
{
    const timespec step{0, 5 * 1000 * 1000};
    for (int waited = 0;; waited += 5) {
        if (::flock(fd, operation | LOCK_NB) == 0)
            return true;
        if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= waitMs)
            return false;
        ::nanosleep(&step, nullptr);
    }
}

} // namespace skyvane::os::posix
