#include "os/posix/reading.h"

#include "os/posix/errors.h"
#include "os/posix/source.h"

#include <cerrno>

#include <sys/file.h>
#include <unistd.h>

namespace skyvane::os::posix {

namespace {

class Reading final : public core::FileReading {
public:
    Reading(core::Bytes path, Fd fd) : path_(std::move(path)), fd_(std::move(fd)) {}

    core::FileResult<std::size_t> read(char* into, std::size_t room) override
    {
        for (;;) {
            const ssize_t got = ::read(fd_.get(), into, room);
            if (got >= 0)
                return static_cast<std::size_t>(got);
            if (errno != EINTR)
                return core::fail(systemError(path_, errno));
        }
    }

    core::FileStatus rewind() override
    {
        if (::lseek(fd_.get(), 0, SEEK_SET) != 0)
            return core::fail(systemError(path_, errno));
        return {};
    }

private:
    core::Bytes path_;
    Fd fd_;
};

} // namespace

core::FileResult<std::unique_ptr<core::FileReading>> openForReading(const core::Bytes& path)
{
    core::FileResult<Source> opened = openSource(path);
    if (!opened)
        return core::fail(opened.error());
    Source& source = opened.value();
    // As readAll: a writer of ours holds the lock for the length of one write.
    lockWithin(source.fd.get(), LOCK_SH, 1000);
    return std::unique_ptr<core::FileReading>(
        std::make_unique<Reading>(path, std::move(source.fd)));
}

} // namespace skyvane::os::posix
