#include "os/posix/file_system.h"

#include "os/posix/files.h"
#include "os/posix/internal.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <deque>
#include <fcntl.h>

#include <sys/file.h>
#include <sys/stat.h>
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

} // namespace

void Fd::reset()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

core::Kind kindOf(mode_t mode)
{
    using core::Kind;
    if (S_ISREG(mode))
        return Kind::Regular;
    if (S_ISDIR(mode))
        return Kind::Folder;
    if (S_ISFIFO(mode))
        return Kind::Fifo;
    if (S_ISCHR(mode))
        return Kind::CharDevice;
    if (S_ISBLK(mode))
        return Kind::BlockDevice;
    if (S_ISSOCK(mode))
        return Kind::Socket;
    return Kind::Other;
}

FileError problemAt(Problem problem, const core::Bytes& path, core::Kind kind)
{
    FileError error;
    error.problem = problem;
    error.path = path;
    error.kind = kind;
    return error;
}

FileError systemError(const core::Bytes& path, int code)
{
    FileError error = problemAt(code == ELOOP ? Problem::LinkLoop : Problem::System, path);
    error.code = code;
    error.reason = std::strerror(code);
    return error;
}

namespace {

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
            core::Bytes target(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : PATH_MAX,
                               '\0');
            const ssize_t length =
                ::readlinkat(place.folder.get(), part.c_str(), target.data(), target.size());
            if (length <= 0)
                return core::fail(systemError(shown, length < 0 ? errno : ENOENT));
            target.resize(static_cast<std::size_t>(length));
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

core::FileResult<core::Bytes> readAll(const core::Bytes& path)
{
    core::FileResult<Source> opened = openSource(path);
    if (!opened)
        return core::fail(opened.error());
    const Source& source = opened.value();
    // A writer of ours holds the lock for the length of one write; waiting longer is not worth
    // it, and reading without it is what an editor's save would give anyway.
    lockWithin(source.fd.get(), LOCK_SH, 1000);
    core::Bytes bytes;
    bytes.reserve(static_cast<std::size_t>(source.size));
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(source.fd.get(), chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return core::fail(systemError(path, errno));
        }
        if (got == 0)
            return bytes;
        bytes.append(chunk, static_cast<std::size_t>(got));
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

bool lockWithin(int fd, int operation, int waitMs)
{
    const timespec step{0, 5 * 1000 * 1000};
    for (int waited = 0;; waited += 5) {
        if (::flock(fd, operation | LOCK_NB) == 0)
            return true;
        if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= waitMs)
            return false;
        ::nanosleep(&step, nullptr);
    }
}

} // namespace skyvane::os::posix
