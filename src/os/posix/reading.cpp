#include "os/posix/reading.h"

#include "os/posix/errors.h"
#include "os/posix/journal.h"
#include "os/posix/locate.h"
#include "os/posix/source.h"

#include <cerrno>
#include <cstdint>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace skyvane::os::posix {

core::FileError tooLarge(const core::Bytes& path, std::int64_t size)
{
    core::FileError error = problemAt(core::Problem::TooLarge, path);
    error.size = size;
    return error;
}

core::FileResult<Source> openSettingsSource(const core::Bytes& path)
{
    core::FileResult<Source> opened = openSource(path);
    if (!opened)
        return core::fail(opened.error());
    Source& source = opened.value();
    core::FileResult<Place> located = locate(path);
    if (!located)
        return core::fail(located.error());
    if (const core::FileStatus settled = settleRewrite(located.value(), source.fd.get(), false);
        !settled)
        return core::fail(settled.error());
    struct stat st {};
    if (::fstat(source.fd.get(), &st) != 0)
        return core::fail(systemError(path, errno));
    source.size = st.st_size;
    // A writer of ours holds the lock for the length of one write; waiting longer is not worth
    // it, and reading without it is what an editor's save would give anyway.
    if (lockWithin(source.fd.get(), LOCK_SH, 1000))
        markAsOurs(source.fd.get(), false);
    return opened;
}

namespace {

class Reading final : public core::FileReading {
public:
    Reading(core::Bytes path, Fd fd) : path_(std::move(path)), fd_(std::move(fd)) {}

    core::FileResult<std::size_t> read(char* into, std::size_t room) override
    {
        for (;;) {
            const ssize_t got = ::read(fd_.get(), into, room);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return core::fail(systemError(path_, errno));
            // It grew while it was read: no more of it than readAll would take.
            readSoFar_ += got;
            if (readSoFar_ > core::largestRead) {
                core::FileError error = problemAt(core::Problem::TooLarge, path_);
                error.size = readSoFar_;
                return core::fail(error);
            }
            return static_cast<std::size_t>(got);
        }
    }

    core::FileStatus rewind() override
    {
        if (::lseek(fd_.get(), 0, SEEK_SET) != 0)
            return core::fail(systemError(path_, errno));
        readSoFar_ = 0;
        return {};
    }

private:
    core::Bytes path_;
    Fd fd_;
    std::int64_t readSoFar_ = 0;
};

} // namespace

core::FileResult<std::unique_ptr<core::FileReading>> openForReading(const core::Bytes& path)
{
    core::FileResult<Source> opened = openSettingsSource(path);
    if (!opened)
        return core::fail(opened.error());
    Source& source = opened.value();
    // The walk holds no more than a piece of the file, but a settings file larger than the
    // settings window would read is refused alike, and at once, not walked through.
    if (source.size > core::largestRead)
        return core::fail(tooLarge(path, source.size));
    return std::unique_ptr<core::FileReading>(
        std::make_unique<Reading>(path, std::move(source.fd)));
}

} // namespace skyvane::os::posix
