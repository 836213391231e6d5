#include "os/posix/replace.h"

#include "core/system.h"
#include "os/posix/beside.h"
#include "os/posix/errors.h"
#include "os/posix/journal.h"
#include "os/posix/locate.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace skyvane::os::posix {

namespace {

using core::FileError;
using core::FileStatus;
using core::Problem;

bool noRoom(int code)
{
    return code == ENOSPC || code == EDQUOT;
}

FileError errorOf(const core::Bytes& path, int code)
{
    if (code == sourceChanged)
        return problemAt(Problem::Changed, {});
    return systemError(path, code);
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
bool renameKeepsIdentity(const Place& place, const struct stat& st)
{
    return st.st_nlink == 1 && st.st_uid == ::geteuid() &&
           ::faccessat(place.folder.get(), ".", W_OK | X_OK, AT_EACCESS) == 0 &&
           !keepsEveryName(place);
}

// The file being replaced, as it was looked at: open for reading where we may, so that its
// attributes are read from that very file even if another copy renames a new one over it
// meanwhile.
struct Old {
    struct stat st {};
    Fd fd;
};

std::vector<core::Bytes> attributeNames(int fd)
{
    std::vector<core::Bytes> names;
    ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size <= 0)
        return names;
    core::Bytes list(static_cast<std::size_t>(size), '\0');
    size = ::flistxattr(fd, list.data(), list.size());
    if (size <= 0)
        return names;
    list.resize(static_cast<std::size_t>(size));
    for (std::size_t start = 0; start < list.size();) {
        const std::size_t end = list.find('\0', start);
        names.push_back(list.substr(start, end - start));
        start = end == core::Bytes::npos ? list.size() : end + 1;
    }
    return names;
}

std::optional<core::Bytes> attribute(int fd, const core::Bytes& name)
{
    const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
    if (size < 0)
        return std::nullopt;
    core::Bytes value(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
    if (got < 0)
        return std::nullopt;
    value.resize(static_cast<std::size_t>(got));
    return value;
}

// Gives the new file exactly the old one's extended attributes (its ACL among them, which also
// sets the group bits of the mode to the ACL's mask, as they were) and takes off what it got
// from the folder (a default ACL, a label). False where that cannot be done: the old file is
// then rewritten in place instead.
bool carryAttributes(const Old& old, int to)
{
    if (!old.fd.valid())
        return false; // a file we may not read: its attributes cannot be known
    const std::vector<core::Bytes> wanted = attributeNames(old.fd.get());
    for (const core::Bytes& name : attributeNames(to)) {
        if (std::find(wanted.begin(), wanted.end(), name) == wanted.end() &&
            ::fremovexattr(to, name.c_str()) != 0)
            return false;
    }
    for (const core::Bytes& name : wanted) {
        const std::optional<core::Bytes> value = attribute(old.fd.get(), name);
        if (!value)
            return false;
        if (attribute(to, name) != value &&
            ::fsetxattr(to, name.c_str(), value->data(), value->size(), 0) != 0)
            return false;
    }
    struct stat st {};
    return ::fstat(to, &st) == 0 && (st.st_mode & 07777) == (old.st.st_mode & 07777);
}

enum class Outcome {
    Done,
    Failed,
    InPlace, // the new file could not be what the old one is, or had no room: rewrite in place
};

// Writes the new file beside the target, flushes it, renames it over the target and flushes
// the folder: a power cut at any moment leaves the old file or the new one, and the rename
// never reaches the disk before the data it names.
Outcome viaRename(const Place& place, const Content& content, const Old* old,
                  std::optional<FileError>& error)
{
    const core::Bytes target = place.path();
    core::FileResult<NewFile> created = createBeside(place, old ? (old->st.st_mode & 07777) : 0666);
    if (!created) {
        error = created.error();
        return old && noRoom(error->code) ? Outcome::InPlace : Outcome::Failed;
    }
    NewFile& file = created.value();
    const auto discard = [&] {
        if (!file.name.empty())
            ::unlinkat(place.folder.get(), file.name.c_str(), 0);
    };
    if (old) {
        // Not umask's idea of a mode, the old file's; its group, unless we may not give it; and
        // its attributes.
        struct stat now {};
        ::fstat(file.fd.get(), &now);
        if (now.st_gid != old->st.st_gid &&
            ::fchown(file.fd.get(), static_cast<uid_t>(-1), old->st.st_gid) != 0) {
            discard();
            return Outcome::InPlace;
        }
        ::fchmod(file.fd.get(), old->st.st_mode & 07777);
        if (!carryAttributes(*old, file.fd.get())) {
            discard();
            return Outcome::InPlace;
        }
    }
    std::int64_t length = 0;
    int code = putContent(file.fd.get(), content, length);
    if (!code && ::fdatasync(file.fd.get()) != 0)
        code = errno;
    if (code) {
        discard();
        error = errorOf(target, code);
        return old && noRoom(code) ? Outcome::InPlace : Outcome::Failed;
    }
    if (const int unnamed = nameBeside(file, place)) {
        error = systemError(place.folderPath, unnamed);
        return Outcome::Failed;
    }
    if (::renameat(place.folder.get(), file.name.c_str(), place.folder.get(), place.name.c_str()) !=
        0) {
        const int failed = errno;
        error = systemError(target, failed);
        discard();
        // A target that is a mount point (a bind-mounted file), or whose name leads to another
        // file system, cannot be renamed over; a copy over it can still write it.
        return old && (failed == EBUSY || failed == EXDEV) ? Outcome::InPlace : Outcome::Failed;
    }
    // The new name on the disk too, before the replacement says it is done. The new file is in
    // place by now: a failure here means a power cut might still bring the old one back.
    if (const int unsynced = syncFolder(place.folder.get())) {
        error = systemError(target, unsynced);
        return Outcome::Failed;
    }
    return Outcome::Done;
}

// Where the file system cannot reserve room, the free room tells whether the new content fits
// beside what the old one frees by being overwritten.
int roomFor(int fd, const struct stat& st, std::int64_t size)
{
    struct statvfs fs {};
    if (::fstatvfs(fd, &fs) != 0 || fs.f_blocks == 0) // no figures (ramfs): nothing to go by
        return 0;
    const std::int64_t held = static_cast<std::int64_t>(st.st_blocks) * 512;
    const auto free = static_cast<std::int64_t>(::geteuid() == 0 ? fs.f_bfree : fs.f_bavail) *
                      static_cast<std::int64_t>(fs.f_frsize);
    return size - held > free ? ENOSPC : 0;
}

FileStatus inPlace(const Place& place, const Content& given)
{
    const core::Bytes target = place.path();
    // Read as well as written: what it holds now goes into the journal first.
    Fd fd(::openat(place.folder.get(), place.name.c_str(),
                   O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0)
        return core::fail(systemError(target, errno));
    if (!S_ISREG(st.st_mode))
        return core::fail(problemAt(Problem::NotRegular, target, kindOf(st.st_mode)));
    if (std::optional<FileError> refused = lockToRewrite(fd.get(), target))
        return core::fail(*refused);
    if (const FileStatus settled = settleRewrite(place, fd.get(), true); !settled)
        return settled;
    if (::fstat(fd.get(), &st) != 0)
        return core::fail(systemError(target, errno));
    // A source that says it has no size (the files of /proc) has its content known before the
    // journal can describe it.
    core::Bytes read;
    Content content = given;
    if (content.fd >= 0 && content.size == 0) {
        if (const int code = readToEnd(content.fd, read, core::largestRead))
            return core::fail(systemError(target, code));
        content = Content::of(read);
    }
    if (beyondSizeLimit(content.size))
        return core::fail(systemError(target, EFBIG));
    // Where the disk cannot hold the new content, the old stays untouched.
    if (content.size > st.st_size) {
        if (const int missing = roomFor(fd.get(), st, content.size))
            return core::fail(systemError(target, missing));
    }
    core::FileResult<Journal> kept = Journal::keep(place, fd.get(), content);
    if (!kept)
        return core::fail(kept.error());
    Journal& journal = kept.value();
    std::int64_t length = 0;
    int code = ::lseek(fd.get(), 0, SEEK_SET) == 0 ? 0 : errno;
    if (!code)
        code = putContent(fd.get(), content, length);
    if (!code && ::ftruncate(fd.get(), length) != 0)
        code = errno;
    if (!code && ::fdatasync(fd.get()) != 0)
        code = errno;
    if (code) {
        (void)journal.undo(fd.get());
        return core::fail(errorOf(target, code));
    }
    journal.done();
    return {};
}

FileStatus replace(const Place& place, const Content& content)
{
    const core::Bytes target = place.path();
    removeLeftovers(place);
    Old old;
    // Another copy of ours may rename a new file over the name between the look and the open:
    // the file opened then has no name left, and the look is taken again.
    for (int look = 0;; ++look) {
        if (::fstatat(place.folder.get(), place.name.c_str(), &old.st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                return core::fail(systemError(target, errno));
            if (keepsEveryName(place)) {
                // Made where it will stay, and written in place.
                const Fd made(::openat(place.folder.get(), place.name.c_str(),
                                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
                if (!made.valid() && errno != EEXIST)
                    return core::fail(systemError(target, errno));
                return inPlace(place, content);
            }
            std::optional<FileError> error;
            viaRename(place, content, nullptr, error);
            if (error)
                return core::fail(*error);
            return {};
        }
        if (!S_ISREG(old.st.st_mode))
            return core::fail(problemAt(Problem::NotRegular, target, kindOf(old.st.st_mode)));
        // Only a regular file is opened, and without waiting: no FIFO or device sees an open.
        old.fd = Fd(::openat(place.folder.get(), place.name.c_str(),
                             O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
        if (!old.fd.valid())
            break;
        const ino_t looked = old.st.st_ino;
        if (::fstat(old.fd.get(), &old.st) != 0)
            return core::fail(systemError(target, errno));
        if (!S_ISREG(old.st.st_mode))
            return core::fail(problemAt(Problem::NotRegular, target, kindOf(old.st.st_mode)));
        if ((old.st.st_ino == looked && old.st.st_nlink > 0) || look == 100)
            break;
    }
    if (content.fd >= 0) {
        struct stat from {};
        if (::fstat(content.fd, &from) == 0 && from.st_dev == old.st.st_dev &&
            from.st_ino == old.st.st_ino)
            return {}; // the file is its own source
    }
    // A file we may not write is not replaced, as a copy over it would not be; root may.
    if (::faccessat(place.folder.get(), place.name.c_str(), W_OK, AT_EACCESS) != 0)
        return core::fail(systemError(target, errno));
    if (renameKeepsIdentity(place, old.st)) {
        // A rewrite a killed copy left half done while the file had a second name is settled
        // first, so that its journal does not outlive the file; where that cannot be done now,
        // the rename replaces the file all the same.
        if (old.fd.valid())
            (void)settleRewrite(place, old.fd.get(), false);
        std::optional<FileError> error;
        switch (viaRename(place, content, &old, error)) {
        case Outcome::Done:
            return {};
        case Outcome::Failed:
            return core::fail(*error);
        case Outcome::InPlace:
            break;
        }
    }
    return inPlace(place, content);
}

} // namespace

FileStatus replaceFile(const core::Bytes& target, const Content& content)
{
    core::FileResult<Place> located = locate(target);
    if (!located)
        return core::fail(located.error());
    return replace(located.value(), content);
}

} // namespace skyvane::os::posix
