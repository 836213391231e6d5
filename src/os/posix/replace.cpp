#include "files/replace.h"

#include "files/file_system.h"
#include "files/internal.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace skyvane::files {

namespace {

// Another copy of ours rewriting the same file in place holds its lock for one copy.
constexpr int busyWaitMs = 5000;
// Names of new files before they are renamed over the target; what a killed copy left under
// such a name is removed at the next replacement of that target.
const QString partSuffix = QStringLiteral(".skyvane-part");

int writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t put = ::write(fd, data, static_cast<size_t>(size));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += put;
        size -= put;
    }
    return 0;
}

bool tryNextWay(int code)
{
    return code == EXDEV || code == EINVAL || code == EOPNOTSUPP || code == ENOSYS ||
           code == ENOTTY || code == EBADF || code == EPERM || code == ETXTBSY;
}

// Runs a kernel copy call until size bytes are done. False when the first call says that this
// way does not work here, so that the next may be tried; else code is 0 or the errno value.
template <typename Step> bool copyInKernel(qint64& done, qint64 size, int& code, Step step)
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

// Copies size bytes from in's start to out's current offset, in the kernel where it can: a
// shared-block clone, then copy_file_range, then sendfile, and a plain read and write only
// where none of them works. Returns 0 or the errno value.
int copyBytes(int in, int out, qint64 size)
{
    if (size == 0 || ::ioctl(out, FICLONE, in) == 0)
        return 0;
    qint64 done = 0;
    int code = 0;
    if (copyInKernel(done, size, code, [&](qint64 at, size_t length) {
            loff_t from = at;
            return ::copy_file_range(in, &from, out, nullptr, length, 0);
        }))
        return code;
    if (copyInKernel(done, size, code, [&](qint64 at, size_t length) {
            off_t from = at;
            return ::sendfile(out, in, &from, length);
        }))
        return code;
    char chunk[65536];
    while (done < size) {
        const ssize_t got = ::pread(in, chunk, sizeof chunk, done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (got == 0)
            return 0;
        if (const int failed = writeAll(out, chunk, got))
            return failed;
        done += got;
    }
    return 0;
}

int putContent(int out, const Content& content)
{
    if (content.bytes)
        return writeAll(out, content.bytes->constData(), content.bytes->size());
    return copyBytes(content.fd, out, content.size);
}

// The size limit of this process (RLIMIT_FSIZE) would cut the file short.
bool beyondSizeLimit(qint64 size)
{
    rlimit limit{};
    return ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
           static_cast<rlim_t>(size) > limit.rlim_cur;
}

// A rename keeps the file what it was only where its one name is ours in a folder that takes
// new files from us.
bool renameKeepsIdentity(const QString& path, const struct stat& st)
{
    return st.st_nlink == 1 && st.st_uid == ::geteuid() &&
           ::faccessat(AT_FDCWD, encoded(folderOf(path)).constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

// Part files of a killed copy (or of an older version, which named them so too): nobody
// holds their lock any more.
void removeLeftovers(const QString& target)
{
    const QString folder = folderOf(target);
    const QByteArray prefix =
        encoded(target.mid(target.lastIndexOf(QLatin1Char('/')) + 1) + partSuffix);
    DIR* listing = ::opendir(encoded(folder).constData());
    if (!listing)
        return;
    const int folderFd = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing)) {
        if (std::strncmp(entry->d_name, prefix.constData(), prefix.size()) != 0)
            continue;
        Fd fd(::openat(folderFd, entry->d_name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (fd.valid() && ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(folderFd, entry->d_name, 0);
    }
    ::closedir(listing);
}

QString partName(const QString& target)
{
    return target + partSuffix + QLatin1Char('-') +
           QString::number(QRandomGenerator::global()->generate(), 36);
}

struct NewFile {
    Fd fd;
    QString name; // empty while the file has no name yet
    std::optional<Error> error;
};

// A file beside target that vanishes by itself if we die before it is renamed: unnamed
// (O_TMPFILE) where the file system allows, else named and locked for as long as we write.
NewFile createBeside(const QString& target, mode_t mode)
{
    NewFile file;
    const QString folder = folderOf(target);
    removeLeftovers(target);
    file.fd = Fd(::open(encoded(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    if (file.fd.valid())
        return file;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        file.error = systemError(folder, errno);
        return file;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = partName(target);
        file.fd = Fd(::open(encoded(name).constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (file.fd.valid()) {
            ::flock(file.fd.get(), LOCK_EX | LOCK_NB);
            file.name = name;
            return file;
        }
        if (errno != EEXIST)
            break;
    }
    file.error = systemError(folder, errno);
    return file;
}

// Gives an unnamed file a name beside target.
std::optional<Error> nameBeside(NewFile& file, const QString& target)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(file.fd.get());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = partName(target);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, encoded(name).constData(),
                     AT_SYMLINK_FOLLOW) == 0) {
            file.name = name;
            return std::nullopt;
        }
        if (errno != EEXIST)
            return systemError(folderOf(target), errno);
    }
    return systemError(folderOf(target), EEXIST);
}

enum class Outcome { Done, Failed, GroupNotKept };

Outcome viaRename(const QString& target, const Content& content, const struct stat* old,
                  std::optional<Error>& error)
{
    NewFile file = createBeside(target, old ? (old->st_mode & 07777) : 0666);
    if (file.error) {
        error = file.error;
        return Outcome::Failed;
    }
    const auto discard = [&] {
        if (!file.name.isEmpty())
            ::unlink(encoded(file.name).constData());
    };
    if (old) {
        // Not umask's idea of a mode, the old file's; and its group, unless we may not give it.
        struct stat now {};
        ::fstat(file.fd.get(), &now);
        if (now.st_gid != old->st_gid &&
            ::fchown(file.fd.get(), static_cast<uid_t>(-1), old->st_gid) != 0) {
            discard();
            return Outcome::GroupNotKept;
        }
        ::fchmod(file.fd.get(), old->st_mode & 07777);
    }
    if (const int code = putContent(file.fd.get(), content)) {
        discard();
        error = systemError(target, code);
        return Outcome::Failed;
    }
    if (file.name.isEmpty()) {
        if ((error = nameBeside(file, target)))
            return Outcome::Failed;
    }
    if (::rename(encoded(file.name).constData(), encoded(target).constData()) != 0) {
        error = systemError(target, errno);
        discard();
        return Outcome::Failed;
    }
    return Outcome::Done;
}

std::optional<Error> inPlace(const QString& target, const Content& content)
{
    const QByteArray name = encoded(target);
    Fd fd(::open(name.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0)
        return systemError(target, errno);
    if (!S_ISREG(st.st_mode))
        return Error{Problem::NotRegular, target, 0, kindOf(st.st_mode)};
    if (!lockWithin(fd.get(), LOCK_EX, busyWaitMs))
        return errno == EWOULDBLOCK ? Error{Problem::Busy, target} : systemError(target, errno);
    if (beyondSizeLimit(content.size))
        return systemError(target, EFBIG);
    // Room first: where the disk cannot hold the new content, the old stays untouched.
    if (content.size > st.st_size &&
        ::fallocate(fd.get(), FALLOC_FL_KEEP_SIZE, 0, content.size) != 0 &&
        (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))
        return systemError(target, errno);
    int code = putContent(fd.get(), content);
    if (!code && ::ftruncate(fd.get(), content.size) != 0)
        code = errno;
    if (code)
        return systemError(target, code);
    return std::nullopt;
}

} // namespace

std::optional<Error> replaceFile(const QString& target, const Content& content)
{
    const Resolved resolved = resolveLinks(target);
    if (resolved.error)
        return resolved.error;
    const QString& real = resolved.path;
    struct stat st {};
    if (::stat(encoded(real).constData(), &st) != 0) {
        const int code = errno;
        if (auto problem = folderProblem(real))
            return problem;
        if (code != ENOENT)
            return systemError(real, code);
        std::optional<Error> error;
        viaRename(real, content, nullptr, error);
        return error;
    }
    if (!S_ISREG(st.st_mode))
        return Error{Problem::NotRegular, real, 0, kindOf(st.st_mode)};
    if (content.fd >= 0) {
        struct stat from {};
        if (::fstat(content.fd, &from) == 0 && from.st_dev == st.st_dev && from.st_ino == st.st_ino)
            return std::nullopt; // the file is its own source
    }
    if (renameKeepsIdentity(real, st)) {
        std::optional<Error> error;
        if (viaRename(real, content, &st, error) != Outcome::GroupNotKept)
            return error;
    }
    return inPlace(real, content);
}

} // namespace skyvane::files
