#pragma once

#include "core/bytes.h"
#include "core/file_error.h"

#include <cstdint>
#include <ctime>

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

// A regular file opened for reading, and its size and time of change at the open: a copy that
// ends with either changed has mixed two versions of the file.
struct Source {
    Fd fd;
    std::int64_t size = 0;
    timespec modified{};
};

// Opens a regular file for reading. Anything else (a FIFO, a device, a folder) is refused
// before it is opened, so nothing can block or act on the open.
[[nodiscard]] core::FileResult<Source> openSource(const core::Bytes& path);

// Tries a lock (flock operation) for up to waitMs milliseconds in short steps; false with
// errno set when it was not had.
bool lockWithin(int fd, int operation, int waitMs);

} // namespace skyvane::os::posix
