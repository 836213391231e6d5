#include "os/posix/folder_draw.h"

#include "os/posix/errors.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>

#include <sys/stat.h>
#include <unistd.h>

namespace skyvane::os::posix {

namespace {

// Closes the folder however the pass ends.
struct OpenFolder {
    DIR* dir = nullptr;
    ~OpenFolder()
    {
        if (dir)
            ::closedir(dir);
    }
};

// Most file systems say in the entry what it is; where one does not, or the entry is a link,
// the file itself is asked.
bool isFileEntry(int folderFd, const dirent& entry)
{
    if (entry.d_type == DT_REG)
        return true;
    if (entry.d_type != DT_UNKNOWN && entry.d_type != DT_LNK)
        return false;
    struct stat status {};
    return ::fstatat(folderFd, entry.d_name, &status, 0) == 0 && S_ISREG(status.st_mode);
}

} // namespace

bool isFolder(const core::Bytes& path)
{
    struct stat status {};
    return !path.empty() && path.find('\0') == core::Bytes::npos &&
           ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

core::FileResult<std::optional<core::Bytes>> drawFromFolder(const core::Bytes& folder,
                                                            const core::Pick& pick)
{
    if (folder.find('\0') != core::Bytes::npos)
        return core::fail(problemAt(core::Problem::NulInPath, folder));
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return core::fail(systemError(folder, errno));
    OpenFolder open{::fdopendir(fd)};
    if (!open.dir) {
        const int code = errno;
        ::close(fd);
        return core::fail(systemError(folder, code));
    }
    core::Reservoir reservoir(pick);
    // Only the name chosen so far is kept, in a room that is reused.
    core::Bytes chosen;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(open.dir);
        if (!entry) {
            if (errno != 0)
                return core::fail(systemError(folder, errno));
            break;
        }
        if (!core::isBitmapName(entry->d_name) || !isFileEntry(fd, *entry))
            continue;
        if (reservoir.offer())
            chosen.assign(entry->d_name);
    }
    if (reservoir.seen() == 0)
        return std::optional<core::Bytes>();
    const bool endsInSlash = !folder.empty() && folder.back() == '/';
    return std::optional<core::Bytes>(folder + (endsInSlash ? "" : "/") + chosen);
}

} // namespace skyvane::os::posix
