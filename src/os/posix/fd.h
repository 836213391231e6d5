#pragma once

#include "core/bytes.h"

#include <cstddef>
#include <cstdint>

#include <sys/types.h>

namespace skyvane::os::posix {

// Owns a file descriptor and closes it.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other) {
            reset();
            fd_ = other.release();
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset();

private:
    int fd_ = -1;
};

// The loops every writer and reader of a descriptor needs, once: each goes on after EINTR and
// short counts, and gives 0 or the errno value.
[[nodiscard]] int writeAll(int fd, const char* data, std::size_t size);
[[nodiscard]] int writeAllAt(int fd, const char* data, std::size_t size, off_t at);
// Appends what fd gives until its end to bytes; more than limit bytes in all is EFBIG, so that
// a file that never ends (/dev/zero, a runaway writer) cannot take all the memory there is.
[[nodiscard]] int readToEnd(int fd, core::Bytes& bytes, std::int64_t limit);
// Reads size bytes at offset at, fewer only where the file ends first; got says how many.
[[nodiscard]] int readAt(int fd, char* into, std::size_t size, off_t at, std::size_t& got);
// Whether fd goes to the programs this process starts (false) or is closed at their exec.
[[nodiscard]] bool setCloseOnExec(int fd, bool close);

// Flushes a folder, so that the names made or removed in it survive a power loss. A file
// system that cannot flush a folder (EINVAL: it keeps names on the disk at once, or never)
// has nothing more to give, and is no failure.
[[nodiscard]] int syncFolder(int folder);

// Tries a lock (flock operation) for up to waitMs milliseconds in short steps; false with
// errno set when it was not had.
bool lockWithin(int fd, int operation, int waitMs);

// The lock a copy of ours holds on a file it reads or rewrites in place is a flock, which any
// program may take too; beside it the copy marks the file as Skyvane's with a lock of one byte
// far past any end (an open file description's lock, so that it goes with the flock), so that
// a wait for the flock can tell a copy of ours from another program. markAsOurs takes the mark
// (shared for a reader, exclusive for a writer; fd open for that); it is best effort, since a
// program that locks a whole file with fcntl holds that byte too. markedAsOurs tells whether
// another open of the file holds the mark.
void markAsOurs(int fd, bool writer);
bool markedAsOurs(int fd);

} // namespace skyvane::os::posix
