#include "os/posix/locate.h"

#include "os/posix/errors.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <deque>
#include <fcntl.h>
#include <linux/magic.h>

#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace skyvane::os::posix {

namespace {

constexpr int maxLinkDepth = 40; // as the kernel allows

using core::FileError;
using core::Problem;

bool holdsNul(const core::Bytes& path)
{
    return path.find('\0') != core::Bytes::npos;
}

core::Bytes joined(const core::Bytes& folder, const core::Bytes& name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + '/' + name;
}

} // namespace

core::Bytes Place::path() const
{
    return throughLink ? joined(folderPath, name) : given;
}

namespace {

// The parts of a path, in order; "a//b/" gives a, b and trailing.
std::deque<core::Bytes> partsOf(const core::Bytes& path, bool& trailing)
{
    std::deque<core::Bytes> parts;
    std::size_t start = 0;
    while (start < path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        if (slash > start)
            parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    trailing = !path.empty() && path.back() == '/';
    return parts;
}

// What fs.protected_symlinks = 1 lets a process follow.
bool mayFollow(const struct stat& folder, const struct stat& link)
{
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

bool onProc(int folder)
{
    struct statfs fs {};
    return ::fstatfs(folder, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

Fd openFolder(int at, const char* name)
{
    return Fd(::openat(at, name, O_PATH | O_DIRECTORY | O_CLOEXEC));
}

} // namespace

core::FileResult<Place> locate(const core::Bytes& path)
{
    if (holdsNul(path))
        return core::fail(problemAt(Problem::NulInPath, path));
    if (path.empty())
        return core::fail(systemError(path, ENOENT));
    // A name longer than any file system takes (a runaway line of the settings file, megabytes
    // long) is refused before its parts are copied about.
    for (std::size_t start = 0, slash = 0; start < path.size(); start = slash + 1) {
        slash = std::min(path.find('/', start), path.size());
        if (slash - start > NAME_MAX)
            return core::fail(systemError(path, ENAMETOOLONG));
    }
    Place place;
    place.given = path;
    bool trailing = false;
    std::deque<core::Bytes> parts = partsOf(path, trailing);
    const bool absolute = path[0] == '/';
    place.folder = openFolder(AT_FDCWD, absolute ? "/" : ".");
    place.folderPath = absolute ? "/" : "";
    if (!place.folder.valid())
        return core::fail(systemError(absolute ? "/" : ".", errno));
    int links = 0;
    while (!parts.empty()) {
        const core::Bytes part = std::move(parts.front());
        parts.pop_front();
        const bool last = parts.empty() && !trailing;
        const core::Bytes shown = joined(place.folderPath, part);
        struct stat st {};
        if (part != "." && part != ".." &&
            ::fstatat(place.folder.get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            const int code = errno;
            if (code == ENOENT && last) {
                place.name = part;
                return place;
            }
            if (code == ENOENT)
                return core::fail(problemAt(Problem::MissingFolder, shown));
            return core::fail(systemError(shown, code));
        }
        if (S_ISLNK(st.st_mode)) {
            struct stat folder {};
            if (::fstat(place.folder.get(), &folder) == 0 && !mayFollow(folder, st)) {
                core::FileError error = systemError(shown, EACCES);
                error.problem = Problem::ForeignLink;
                return core::fail(error);
            }
            if (++links > maxLinkDepth)
                return core::fail(systemError(path, ELOOP));
            // Not the size the link reports of itself: /proc says 64 for a path of any length,
            // and a file system can say anything. No link holds more than PATH_MAX.
            core::Bytes target(PATH_MAX, '\0');
            const ssize_t length =
                ::readlinkat(place.folder.get(), part.c_str(), target.data(), target.size());
            if (length <= 0)
                return core::fail(systemError(shown, length < 0 ? errno : ENOENT));
            if (static_cast<std::size_t>(length) == target.size())
                return core::fail(systemError(shown, ENAMETOOLONG));
            target.resize(static_cast<std::size_t>(length));
            // A link of /proc to an open pipe, socket or other file without a path
            // ("pipe:[1234]", /dev/fd/63 of a shell's <(...)): its words are no path, and only
            // the kernel can follow it.
            if (target[0] != '/' && onProc(place.folder.get())) {
                struct stat opened {};
                if (::fstatat(place.folder.get(), part.c_str(), &opened, 0) != 0)
                    return core::fail(systemError(shown, errno));
                if (!S_ISREG(opened.st_mode) && !S_ISDIR(opened.st_mode))
                    return core::fail(
                        problemAt(Problem::NotRegular, place.given, kindOf(opened.st_mode)));
            }
            bool targetTrailing = false;
            std::deque<core::Bytes> more = partsOf(target, targetTrailing);
            if (last)
                trailing = targetTrailing;
            parts.insert(parts.begin(), more.begin(), more.end());
            if (target[0] == '/') {
                place.folder = openFolder(AT_FDCWD, "/");
                place.folderPath = "/";
            }
            place.throughLink = true;
            continue;
        }
        if (last && !S_ISDIR(st.st_mode) && part != "." && part != "..") {
            place.name = part;
            return place;
        }
        if (part != "." && part != ".." && !S_ISDIR(st.st_mode))
            return core::fail(problemAt(Problem::NotAFolder, shown, kindOf(st.st_mode)));
        Fd next = openFolder(place.folder.get(), part.c_str());
        if (!next.valid())
            return core::fail(systemError(shown, errno));
        place.folder = std::move(next);
        place.folderPath = shown;
    }
    // The path ends at a folder.
    return core::fail(problemAt(Problem::NotRegular, place.throughLink ? place.folderPath : path,
                                core::Kind::Folder));
}

} // namespace skyvane::os::posix
