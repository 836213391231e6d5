#include "os/posix/files.h"

#include "os/posix/errors.h"
#include "os/posix/journal.h"
#include "os/posix/locate.h"
#include "os/posix/reading.h"
#include "os/posix/replace.h"
#include "os/posix/source.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <new>

#include <sys/stat.h>
#include <unistd.h>

namespace skyvane::os::posix {

using core::FileStatus;
using core::Problem;

core::FileResult<core::Bytes> readAll(const core::Bytes& path)
{
    core::FileResult<Source> opened = openSettingsSource(path);
    if (!opened)
        return core::fail(opened.error());
    const Source& source = opened.value();
    // The size is what the file says of itself (a sparse file of a terabyte says so truly): no
    // room is taken for more than a read may hold, nor for more than the file turns out to
    // have.
    if (source.size > core::largestRead)
        return core::fail(tooLarge(path, source.size));
    core::Bytes bytes;
    try {
        bytes.reserve(static_cast<std::size_t>(source.size));
        const int code = readToEnd(source.fd.get(), bytes, core::largestRead);
        // EFBIG: it grew past the limit while it was read; its size is what it has grown to.
        if (code == EFBIG) {
            struct stat now {};
            const std::int64_t size = ::fstat(source.fd.get(), &now) == 0 ? now.st_size : 0;
            return core::fail(tooLarge(path, std::max(size, core::largestRead + 1)));
        }
        if (code)
            return core::fail(systemError(path, code));
        return bytes;
    } catch (const std::bad_alloc&) {
        // Less memory than the file needs, where the system says so at once (an address-space
        // limit, a 32-bit process): the same answer, as a value.
        return core::fail(tooLarge(
            path, std::max<std::int64_t>(source.size, static_cast<std::int64_t>(bytes.size()))));
    }
}

core::FileStatus createIfMissing(const core::Bytes& path)
{
    core::FileResult<Place> located = locate(path);
    if (!located)
        return core::fail(located.error());
    const Place& place = located.value();
    struct stat st {};
    if (::fstatat(place.folder.get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISREG(st.st_mode))
            return {};
        return core::fail(problemAt(Problem::NotRegular, place.path(), kindOf(st.st_mode)));
    }
    if (errno != ENOENT)
        return core::fail(systemError(place.path(), errno));
    // O_EXCL: a copy that creates the file at the same moment must not be emptied by us.
    Fd fd(::openat(place.folder.get(), place.name.c_str(),
                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666));
    if (!fd.valid() && errno != EEXIST)
        return core::fail(systemError(place.path(), errno));
    return {};
}

FileStatus replaceWith(const core::Bytes& target, const core::Bytes& content)
{
    return replaceFile(target, Content::of(content));
}

core::CopyStatus copyOver(const core::Bytes& source, const core::Bytes& target)
{
    using Cause = core::CopyError::Cause;
    core::FileResult<Source> in = openSource(source);
    if (!in)
        return core::fail(core::CopyError{Cause::Source, source, target, in.error()});
    const FileStatus replaced = replaceFile(target, Content::ofFile(in.value()));
    if (replaced)
        return {};
    core::FileError error = replaced.error();
    if (error.problem == Problem::Changed) {
        error.path = source;
        return core::fail(core::CopyError{Cause::Source, source, target, error});
    }
    return core::fail(core::CopyError{Cause::Target, source, target, error});
}

void settle(const core::Bytes& path)
{
    core::FileResult<Source> opened = openSource(path);
    if (!opened)
        return;
    if (core::FileResult<Place> located = locate(path))
        (void)settleRewrite(located.value(), opened.value().fd.get(), false);
}

} // namespace skyvane::os::posix
