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

namespace {

// put(data, size, done) writes from data on, done bytes after the first; gives what write did.
template <class Put> int putAll(const char* data, std::size_t size, Put put)
{
    for (std::size_t done = 0; done < size;) {
        const ssize_t wrote = put(data + done, size - done, done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0)
            return errno;
        if (wrote == 0)
            return EIO;
        done += static_cast<std::size_t>(wrote);
    }
    return 0;
}

} // namespace

int writeAll(int fd, const char* data, std::size_t size)
{
    return putAll(data, size, [fd](const char* from, std::size_t count, std::size_t) {
        return ::write(fd, from, count);
    });
}

int writeAllAt(int fd, const char* data, std::size_t size, off_t at)
{
    return putAll(data, size, [fd, at](const char* from, std::size_t count, std::size_t done) {
        return ::pwrite(fd, from, count, at + static_cast<off_t>(done));
    });
}

int readToEnd(int fd, core::Bytes& bytes, std::int64_t limit)
{
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            return 0;
        if (static_cast<std::int64_t>(bytes.size()) + got > limit)
            return EFBIG;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
}

int readAt(int fd, char* into, std::size_t size, off_t at, std::size_t& got)
{
    got = 0;
    while (got < size) {
        const ssize_t part = ::pread(fd, into + got, size - got, at + static_cast<off_t>(got));
        if (part < 0 && errno == EINTR)
            continue;
        if (part < 0)
            return errno;
        if (part == 0)
            break;
        got += static_cast<std::size_t>(part);
    }
    return 0;
}

bool setCloseOnExec(int fd, bool close)
{
    const int flags = ::fcntl(fd, F_GETFD);
    return flags >= 0 &&
           ::fcntl(fd, F_SETFD, close ? (flags | FD_CLOEXEC) : (flags & ~FD_CLOEXEC)) == 0;
}

int syncFolder(int folder)
{
    const Fd opened(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!opened.valid())
        return errno;
    if (::fsync(opened.get()) != 0 && errno != EINVAL)
        return errno;
    return 0;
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
