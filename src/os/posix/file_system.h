#pragma once

#include "files/file_error.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace skyvane::files {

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

// The bytes the kernel is given for a path.
QByteArray encoded(const QString& path);

// A regular file opened for reading. Anything else (a FIFO, a device, a folder) is refused
// before it is opened, so nothing can block or act on the open.
struct Source {
    Fd fd;
    qint64 size = 0;
    std::optional<Error> error;
};
Source openSource(const QString& path);

// The whole content of a regular file, read under a shared lock so that a copy of ours that
// rewrites the file in place is never seen half done.
struct Bytes {
    QByteArray bytes;
    std::optional<Error> error;
};
Bytes readAll(const QString& path);

// Creates an empty regular file where none exists; an existing file is never changed. A
// symbolic link that points nowhere gets its file created, as writing through it would.
std::optional<Error> createIfMissing(const QString& path);

// Tries a lock (flock operation) for up to waitMs milliseconds in short steps; false with
// errno set when it was not had.
bool lockWithin(int fd, int operation, int waitMs);

} // namespace skyvane::files
