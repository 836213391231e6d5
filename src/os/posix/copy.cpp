#include "os/posix/copy.h"

#include "os/posix/fd.h"

#include <cerrno>
#include <limits>
#include <linux/fs.h>

#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace skyvane::os::posix {

namespace {

bool tryNextWay(int code)
{
    return code == EXDEV || code == EINVAL || code == EOPNOTSUPP || code == ENOSYS ||
           code == ENOTTY || code == EBADF || code == EPERM || code == ETXTBSY;
}

// Runs a kernel copy call until size bytes are done. False when the first call says that this
// way does not work here, so that the next may be tried; else code is 0 or the errno value.
template <typename Step>
bool copyInKernel(std::int64_t& done, std::int64_t size, int& code, Step step)
{
    code = 0;
    while (done < size) {
        const ssize_t got = step(done, static_cast<size_t>(size - done));
        if (got > 0) {
            done += got;
        } else if (got == 0) {
            return true; // the source ended early
        } else if (errno == EINTR) {
            continue;
        } else if (done == 0 && tryNextWay(errno)) {
            return false;
        } else {
            code = errno;
            return true;
        }
    }
    return true;
}

// Copies with plain reads and writes from done on, until limit bytes are done or the source
// ends; done counts what was copied. Returns 0 or the errno value.
int copyByReading(int in, off_t from, int out, off_t at, std::int64_t& done, std::int64_t limit)
{
    char chunk[65536];
    while (done < limit) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::int64_t>(sizeof chunk, limit - done));
        const ssize_t got = ::pread(in, chunk, want, from + done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (got == 0)
            break;
        if (const int failed = writeAllAt(out, chunk, static_cast<std::size_t>(got),
                                          at + static_cast<off_t>(done)))
            return failed;
        done += got;
    }
    return 0;
}

// A source is the file it was at the open only while its size and time of change stay.
bool unchanged(const Content& content)
{
    struct stat now {};
    return ::fstat(content.fd, &now) == 0 && now.st_size == content.size &&
           now.st_mtim.tv_sec == content.modified.tv_sec &&
           now.st_mtim.tv_nsec == content.modified.tv_nsec;
}

} // namespace

int copyRange(int in, off_t from, int out, off_t at, std::int64_t size)
{
    std::int64_t done = 0;
    int code = 0;
    const bool finished =
        copyInKernel(done, size, code,
                     [&](std::int64_t offset, size_t length) {
                         loff_t source = from + offset;
                         loff_t target = at + offset;
                         return ::copy_file_range(in, &source, out, &target, length, 0);
                     }) ||
        // sendfile writes at out's own offset, which only a copy to the start of a fresh file
        // has where it should be.
        (at == ::lseek(out, 0, SEEK_CUR) &&
         copyInKernel(done, size, code, [&](std::int64_t offset, size_t length) {
             off_t source = from + offset;
             return ::sendfile(out, in, &source, length);
         }));
    if (!finished) {
        if (const int failed = copyByReading(in, from, out, at, done, size))
            return failed;
    }
    if (code)
        return code;
    return done == size ? 0 : sourceChanged;
}

int putContent(int out, const Content& content, std::int64_t& length)
{
    int code = 0;
    length = content.size;
    const off_t at = ::lseek(out, 0, SEEK_CUR);
    if (content.bytes) {
        code = writeAll(out, content.bytes->data(), static_cast<std::size_t>(content.size));
    } else if (content.size == 0) {
        length = 0;
        code = copyByReading(content.fd, 0, out, at < 0 ? 0 : at, length,
                             std::numeric_limits<std::int64_t>::max());
    } else if (at == 0 && ::ioctl(out, FICLONE, content.fd) == 0) {
        code = 0; // the blocks are shared: a clone on btrfs or XFS
    } else {
        code = copyRange(content.fd, 0, out, at < 0 ? 0 : at, content.size);
    }
    if (!code && content.fd >= 0 && !unchanged(content))
        code = sourceChanged;
    return code;
}

} // namespace skyvane::os::posix
