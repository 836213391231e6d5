#include "os/posix/source.h"

#include "os/posix/errors.h"
#include "os/posix/locate.h"

#include <cerrno>
#include <fcntl.h>

#include <sys/stat.h>
#include <unistd.h>

namespace skyvane::os::posix {

using core::Problem;

core::FileResult<Source> openSource(const core::Bytes& path)
{
    core::FileResult<Place> located = locate(path);
    if (!located)
        return core::fail(located.error());
    const Place& place = located.value();
    struct stat st {};
    if (::fstatat(place.folder.get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return core::fail(systemError(place.path(), errno));
    if (!S_ISREG(st.st_mode))
        return core::fail(problemAt(Problem::NotRegular, place.path(), kindOf(st.st_mode)));
    // O_NONBLOCK in case the name was swapped for a FIFO since the look, O_NOFOLLOW for a link.
    Source source;
    source.fd = Fd(::openat(place.folder.get(), place.name.c_str(),
                            O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (!source.fd.valid() || ::fstat(source.fd.get(), &st) != 0)
        return core::fail(systemError(place.path(), errno));
    if (!S_ISREG(st.st_mode))
        return core::fail(problemAt(Problem::NotRegular, place.path(), kindOf(st.st_mode)));
    ::fcntl(source.fd.get(), F_SETFL, 0);
    source.size = st.st_size;
    source.modified = st.st_mtim;
    return source;
}

} // namespace skyvane::os::posix
