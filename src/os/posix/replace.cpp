#include "os/posix/replace.h"

#include "os/posix/file_system.h"
#include "os/posix/files.h"
#include "os/posix/internal.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <random>
#include <string>

#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace skyvane::os::posix {

namespace {

using core::FileError;
using core::FileStatus;
using core::Problem;

// Another copy of ours rewriting the same file in place holds its lock for one copy.
constexpr int busyWaitMs = 5000;
// Names of new files before they are renamed over the target; what a killed copy left under
// such a name is removed at the next replacement of that target.
constexpr char partSuffix[] = ".skyvane-part";

int writeAll(int fd, const char* data, std::int64_t size)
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
template <typename Step>
bool copyInKernel(std::int64_t& done, std::int64_t size, int& code, Step step)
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
int copyBytes(int in, int out, std::int64_t size)
{
    if (size == 0 || ::ioctl(out, FICLONE, in) == 0)
        return 0;
    std::int64_t done = 0;
    int code = 0;
    if (copyInKernel(done, size, code, [&](std::int64_t at, size_t length) {
            loff_t from = at;
            return ::copy_file_range(in, &from, out, nullptr, length, 0);
        }))
        return code;
    if (copyInKernel(done, size, code, [&](std::int64_t at, size_t length) {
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
        return writeAll(out, content.bytes->data(), content.size);
    return copyBytes(content.fd, out, content.size);
}

// The size limit of this process (RLIMIT_FSIZE) would cut the file short.
bool beyondSizeLimit(std::int64_t size)
{
    rlimit limit{};
    return ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
           static_cast<rlim_t>(size) > limit.rlim_cur;
}

// A rename keeps the file what it was only where its one name is ours in a folder that takes
// new files from us.
bool renameKeepsIdentity(const core::Bytes& path, const struct stat& st)
{
    return st.st_nlink == 1 && st.st_uid == ::geteuid() &&
           ::faccessat(AT_FDCWD, folderOf(path).c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

core::Bytes baseName(const core::Bytes& path)
{
    return path.substr(path.rfind('/') + 1);
}

// Part files of a killed copy (or of an older version, which named them so too): nobody
// holds their lock any more.
void removeLeftovers(const core::Bytes& target)
{
    const core::Bytes prefix = baseName(target) + partSuffix;
    DIR* listing = ::opendir(folderOf(target).c_str());
    if (!listing)
        return;
    const int folderFd = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing)) {
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0)
            continue;
        Fd fd(::openat(folderFd, entry->d_name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (fd.valid() && ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(folderFd, entry->d_name, 0);
    }
    ::closedir(listing);
}

core::Bytes partName(const core::Bytes& target)
{
    static std::mt19937_64 generator{std::random_device{}()};
    static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::uint64_t number = generator();
    core::Bytes suffix;
    do {
        suffix += digits[number % 36];
        number /= 36;
    } while (number != 0);
    return target + partSuffix + '-' + suffix;
}

struct NewFile {
    Fd fd;
    core::Bytes name; // empty while the file has no name yet
};

// A file beside target that vanishes by itself if we die before it is renamed: unnamed
// (O_TMPFILE) where the file system allows, else named and locked for as long as we write.
core::FileResult<NewFile> createBeside(const core::Bytes& target, mode_t mode)
{
    NewFile file;
    const core::Bytes folder = folderOf(target);
    removeLeftovers(target);
    file.fd = Fd(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    if (file.fd.valid())
        return file;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return core::fail(systemError(folder, errno));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const core::Bytes name = partName(target);
        file.fd =
            Fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (file.fd.valid()) {
            ::flock(file.fd.get(), LOCK_EX | LOCK_NB);
            file.name = name;
            return file;
        }
        if (errno != EEXIST)
            break;
    }
    return core::fail(systemError(folder, errno));
}

// Gives an unnamed file a name beside target.
FileStatus nameBeside(NewFile& file, const core::Bytes& target)
{
    const std::string self = "/proc/self/fd/" + std::to_string(file.fd.get());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const core::Bytes name = partName(target);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            file.name = name;
            return {};
        }
        if (errno != EEXIST)
            return core::fail(systemError(folderOf(target), errno));
    }
    return core::fail(systemError(folderOf(target), EEXIST));
}

enum class Outcome { Done, Failed, GroupNotKept };

Outcome viaRename(const core::Bytes& target, const Content& content, const struct stat* old,
                  std::optional<FileError>& error)
{
    core::FileResult<NewFile> created = createBeside(target, old ? (old->st_mode & 07777) : 0666);
    if (!created) {
        error = created.error();
        return Outcome::Failed;
    }
    NewFile& file = created.value();
    const auto discard = [&] {
        if (!file.name.empty())
            ::unlink(file.name.c_str());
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
    if (file.name.empty()) {
        if (const FileStatus named = nameBeside(file, target); !named) {
            error = named.error();
            return Outcome::Failed;
        }
    }
    if (::rename(file.name.c_str(), target.c_str()) != 0) {
        error = systemError(target, errno);
        discard();
        return Outcome::Failed;
    }
    return Outcome::Done;
}

FileStatus inPlace(const core::Bytes& target, const Content& content)
{
    Fd fd(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0)
        return core::fail(systemError(target, errno));
    if (!S_ISREG(st.st_mode))
        return core::fail(problemAt(Problem::NotRegular, target, kindOf(st.st_mode)));
    if (!lockWithin(fd.get(), LOCK_EX, busyWaitMs))
        return core::fail(errno == EWOULDBLOCK ? problemAt(Problem::Busy, target)
                                               : systemError(target, errno));
    if (beyondSizeLimit(content.size))
        return core::fail(systemError(target, EFBIG));
    // Room first: where the disk cannot hold the new content, the old stays untouched.
    if (content.size > st.st_size &&
        ::fallocate(fd.get(), FALLOC_FL_KEEP_SIZE, 0, content.size) != 0 &&
        (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))
        return core::fail(systemError(target, errno));
    int code = putContent(fd.get(), content);
    if (!code && ::ftruncate(fd.get(), content.size) != 0)
        code = errno;
    if (code)
        return core::fail(systemError(target, code));
    return {};
}

FileStatus fromOptional(const std::optional<FileError>& error)
{
    if (error)
        return core::fail(*error);
    return {};
}

} // namespace

FileStatus replaceFile(const core::Bytes& target, const Content& content)
{
    const core::FileResult<core::Bytes> resolved = resolveLinks(target);
    if (!resolved)
        return core::fail(resolved.error());
    const core::Bytes& real = resolved.value();
    struct stat st {};
    if (::stat(real.c_str(), &st) != 0) {
        const int code = errno;
        if (auto problem = folderProblem(real))
            return core::fail(*problem);
        if (code != ENOENT)
            return core::fail(systemError(real, code));
        std::optional<FileError> error;
        viaRename(real, content, nullptr, error);
        return fromOptional(error);
    }
    if (!S_ISREG(st.st_mode))
        return core::fail(problemAt(Problem::NotRegular, real, kindOf(st.st_mode)));
    if (content.fd >= 0) {
        struct stat from {};
        if (::fstat(content.fd, &from) == 0 && from.st_dev == st.st_dev && from.st_ino == st.st_ino)
            return {}; // the file is its own source
    }
    if (renameKeepsIdentity(real, st)) {
        std::optional<FileError> error;
        if (viaRename(real, content, &st, error) != Outcome::GroupNotKept)
            return fromOptional(error);
    }
    return inPlace(real, content);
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
    const FileStatus replaced =
        replaceFile(target, Content::ofFile(in.value().fd.get(), in.value().size));
    if (!replaced)
        return core::fail(core::CopyError{Cause::Target, source, target, replaced.error()});
    return {};
}

} // namespace skyvane::os::posix
