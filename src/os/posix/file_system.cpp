#include "os/posix/file_system.h"

#include "os/posix/files.h"
#include "os/posix/internal.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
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

core::Bytes folderOf(const core::Bytes& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == core::Bytes::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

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

std::optional<FileError> folderProblem(const core::Bytes& path)
{
    // Every slash ends a part that must be a folder, a trailing one included.
    for (std::size_t slash = path.find('/', 1); slash != core::Bytes::npos;
         slash = path.find('/', slash + 1)) {
        const core::Bytes folder = path.substr(0, slash);
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0) {
            if (errno == ENOENT)
                return problemAt(Problem::MissingFolder, folder);
            return systemError(folder, errno);
        }
        if (!S_ISDIR(st.st_mode))
            return problemAt(Problem::NotAFolder, folder, kindOf(st.st_mode));
    }
    return std::nullopt;
}

core::FileResult<core::Bytes> resolveLinks(const core::Bytes& path)
{
    if (holdsNul(path))
        return core::fail(problemAt(Problem::NulInPath, path));
    core::Bytes current = path;
    for (int depth = 0; depth <= maxLinkDepth; ++depth) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        core::Bytes target(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : PATH_MAX,
                           '\0');
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length < 0)
            return core::fail(systemError(current, errno));
        target.resize(static_cast<std::size_t>(length));
        current = !target.empty() && target[0] == '/' ? target : folderOf(current) + '/' + target;
    }
    return core::fail(systemError(path, ELOOP));
}

core::FileResult<Source> openSource(const core::Bytes& path)
{
    if (holdsNul(path))
        return core::fail(problemAt(Problem::NulInPath, path));
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        const int code = errno;
        return core::fail(folderProblem(path).value_or(systemError(path, code)));
    }
    if (!S_ISREG(st.st_mode))
        return core::fail(problemAt(Problem::NotRegular, path, kindOf(st.st_mode)));
    // O_NONBLOCK in case the path was swapped for a FIFO since the look.
    Source source;
    source.fd = Fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!source.fd.valid() || ::fstat(source.fd.get(), &st) != 0)
        return core::fail(systemError(path, errno));
    if (!S_ISREG(st.st_mode))
        return core::fail(problemAt(Problem::NotRegular, path, kindOf(st.st_mode)));
    ::fcntl(source.fd.get(), F_SETFL, 0);
    source.size = st.st_size;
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
    const core::FileResult<core::Bytes> resolved = resolveLinks(path);
    if (!resolved)
        return core::fail(resolved.error());
    const core::Bytes& real = resolved.value();
    struct stat st {};
    if (::stat(real.c_str(), &st) == 0) {
        if (S_ISREG(st.st_mode))
            return {};
        return core::fail(problemAt(Problem::NotRegular, real, kindOf(st.st_mode)));
    }
    if (const int code = errno; code != ENOENT)
        return core::fail(folderProblem(real).value_or(systemError(real, code)));
    if (auto problem = folderProblem(real))
        return core::fail(*problem);
    // O_EXCL: a copy that creates the file at the same moment must not be emptied by us.
    Fd fd(::open(real.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666));
    if (!fd.valid() && errno != EEXIST)
        return core::fail(systemError(real, errno));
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
