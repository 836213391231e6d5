#include "files/file_system.h"

#include "files/internal.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <ctime>
#include <fcntl.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace skyvane::files {

namespace {

constexpr int maxLinkDepth = 40; // as the kernel allows

} // namespace

QString folderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral(".");
    if (slash == 0)
        return QStringLiteral("/");
    return path.left(slash);
}

void Fd::reset()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

Kind kindOf(mode_t mode)
{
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

Error systemError(const QString& path, int code)
{
    if (code == ELOOP)
        return Error{Problem::LinkLoop, path, code};
    return Error{Problem::System, path, code};
}

std::optional<Error> folderProblem(const QString& path)
{
    // Every slash ends a part that must be a folder, a trailing one included.
    for (qsizetype slash = path.indexOf(QLatin1Char('/'), 1); slash > 0;
         slash = path.indexOf(QLatin1Char('/'), slash + 1)) {
        const QString folder = path.left(slash);
        struct stat st {};
        if (::stat(encoded(folder).constData(), &st) != 0) {
            if (errno == ENOENT)
                return Error{Problem::MissingFolder, folder};
            return systemError(folder, errno);
        }
        if (!S_ISDIR(st.st_mode))
            return Error{Problem::NotAFolder, folder, 0, kindOf(st.st_mode)};
    }
    return std::nullopt;
}

Resolved resolveLinks(const QString& path)
{
    if (path.contains(QChar(0)))
        return {path, Error{Problem::NulInPath, path}};
    QString current = path;
    for (int depth = 0; depth <= maxLinkDepth; ++depth) {
        const QByteArray name = encoded(current);
        struct stat st {};
        if (::lstat(name.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return {current, std::nullopt};
        QByteArray target(st.st_size > 0 ? st.st_size + 1 : PATH_MAX, Qt::Uninitialized);
        const ssize_t length = ::readlink(name.constData(), target.data(), target.size());
        if (length < 0)
            return {current, systemError(current, errno)};
        target.truncate(length);
        const QString next = QFile::decodeName(target);
        current =
            next.startsWith(QLatin1Char('/')) ? next : folderOf(current) + QLatin1Char('/') + next;
    }
    return {path, Error{Problem::LinkLoop, path, ELOOP}};
}

Source openSource(const QString& path)
{
    Source source;
    if (path.contains(QChar(0))) {
        source.error = Error{Problem::NulInPath, path};
        return source;
    }
    const QByteArray name = encoded(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        const int code = errno;
        source.error = folderProblem(path).value_or(systemError(path, code));
        return source;
    }
    if (!S_ISREG(st.st_mode)) {
        source.error = Error{Problem::NotRegular, path, 0, kindOf(st.st_mode)};
        return source;
    }
    // O_NONBLOCK in case the path was swapped for a FIFO since the look.
    source.fd = Fd(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!source.fd.valid() || ::fstat(source.fd.get(), &st) != 0) {
        source.error = systemError(path, errno);
        return source;
    }
    if (!S_ISREG(st.st_mode)) {
        source.error = Error{Problem::NotRegular, path, 0, kindOf(st.st_mode)};
        return source;
    }
    ::fcntl(source.fd.get(), F_SETFL, 0);
    source.size = st.st_size;
    return source;
}

Bytes readAll(const QString& path)
{
    Source source = openSource(path);
    if (source.error)
        return {{}, source.error};
    // A writer of ours holds the lock for the length of one write; waiting longer is not worth
    // it, and reading without it is what an editor's save would give anyway.
    lockWithin(source.fd.get(), LOCK_SH, 1000);
    QByteArray bytes;
    bytes.reserve(source.size);
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(source.fd.get(), chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return {{}, systemError(path, errno)};
        }
        if (got == 0)
            return {bytes, std::nullopt};
        bytes.append(chunk, got);
    }
}

std::optional<Error> createIfMissing(const QString& path)
{
    const Resolved resolved = resolveLinks(path);
    if (resolved.error)
        return resolved.error;
    const QByteArray name = encoded(resolved.path);
    struct stat st {};
    if (::stat(name.constData(), &st) == 0) {
        if (S_ISREG(st.st_mode))
            return std::nullopt;
        return Error{Problem::NotRegular, resolved.path, 0, kindOf(st.st_mode)};
    }
    if (errno != ENOENT)
        return folderProblem(resolved.path).value_or(systemError(resolved.path, errno));
    if (auto problem = folderProblem(resolved.path))
        return problem;
    // O_EXCL: a copy that creates the file at the same moment must not be emptied by us.
    Fd fd(::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666));
    if (!fd.valid() && errno != EEXIST)
        return systemError(resolved.path, errno);
    return std::nullopt;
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

} // namespace skyvane::files
