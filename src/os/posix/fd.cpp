#include "os/posix/fd.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>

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

namespace {

// Past the end of any file a copy of ours replaces, and past what a whole-file lock of another
// program names by its own start.
constexpr off_t markAt = (off_t{1} << 62) + 0x5C4;

} // namespace

void markAsOurs(int fd, bool writer)
{
    struct flock mark {};
    mark.l_type = writer ? F_WRLCK : F_RDLCK;
    mark.l_whence = SEEK_SET;
    mark.l_start = markAt;
    mark.l_len = 1;
    (void)::fcntl(fd, F_OFD_SETLK, &mark);
}

bool markedAsOurs(int fd)
{
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = markAt;
    probe.l_len = 1;
    // A lock of an open file description says so by a PID of -1; a program's whole-file lock
    // starts elsewhere.
    return ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK && probe.l_pid == -1 &&
           probe.l_start == markAt && probe.l_len == 1;
}

} // namespace skyvane::os::posix
