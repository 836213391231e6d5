#include "os/posix/replace.h"

#include "os/posix/errors.h"
#include "os/posix/journal.h"
#include "os/posix/locate.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <linux/fs.h>
#include <linux/magic.h>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace skyvane::os::posix {

namespace {

using core::FileError;
using core::FileStatus;
using core::Problem;

// Another copy of ours rewriting the same file in place holds its lock for one copy. A lock
// without our mark may be of a copy that took the lock a moment ago and marks it next.
constexpr int busyWaitMs = 5000;
constexpr int foreignWaitMs = 250;
// New files are named so before they are renamed over the target: short, so that a target name
// as long as the file system takes still leaves room for it. What a killed copy left under
// such a name is removed at the next replacement in that folder. Older versions named their
// part files <target>.skyvane-part-*; those are removed too.
constexpr char partPrefix[] = ".skyvane-part-";
constexpr char olderPartSuffix[] = ".skyvane-part";
// Not an errno value: the source changed while it was copied.
constexpr int sourceChanged = -1;

bool noRoom(int code)
{
    return code == ENOSPC || code == EDQUOT;
}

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

// Copies with plain reads and writes from done on, until limit bytes are done or the source
// ends; done counts what was copied. Returns 0 or the errno value.
int copyByReading(int in, int out, std::int64_t& done, std::int64_t limit)
{
    char chunk[65536];
    while (done < limit) {
        const ssize_t got = ::pread(in, chunk, sizeof chunk, done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (got == 0)
            break;
        if (const int failed = writeAll(out, chunk, got))
            return failed;
        done += got;
    }
    return 0;
}

// Copies size bytes from in's start to out's current offset, in the kernel where it can:
// copy_file_range, then sendfile, and a plain read and write only where neither works. Returns
// 0, the errno value, or sourceChanged when the source ended before size.
int copyBytes(int in, int out, std::int64_t size)
{
    std::int64_t done = 0;
    int code = 0;
    const bool finished =
        copyInKernel(done, size, code,
                     [&](std::int64_t at, size_t length) {
                         loff_t from = at;
                         return ::copy_file_range(in, &from, out, nullptr, length, 0);
                     }) ||
        copyInKernel(done, size, code, [&](std::int64_t at, size_t length) {
            off_t from = at;
            return ::sendfile(out, in, &from, length);
        });
    if (!finished) {
        if (const int failed = copyByReading(in, out, done, size))
            return failed;
    }
    if (code)
        return code;
    return done == size ? 0 : sourceChanged;
}

// Copies what reading gives until its end, as cp does for a file that says it has no size:
// the files of /proc and /sys say 0 and have content. Sets done to the bytes copied.
int copyToEnd(int in, int out, std::int64_t& done)
{
    done = 0;
    return copyByReading(in, out, done, std::numeric_limits<std::int64_t>::max());
}

// A source is the file it was at the open only while its size and time of change stay.
bool unchanged(const Content& content)
{
    struct stat now {};
    return ::fstat(content.fd, &now) == 0 && now.st_size == content.size &&
           now.st_mtim.tv_sec == content.modified.tv_sec &&
           now.st_mtim.tv_nsec == content.modified.tv_nsec;
}

// Reserving the room of a new file up front pays where the file system allocates late and
// would otherwise start writing out the file at the rename (ext4's auto_da_alloc; XFS
// allocates late too): there it makes the copy faster. On tmpfs it only costs, and on a file
// system that shares or copies blocks on write (btrfs) it means nothing.
bool reservationPays(int fd)
{
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return false;
    return fs.f_type == EXT4_SUPER_MAGIC || fs.f_type == XFS_SUPER_MAGIC;
}

// Writes content at out's offset (the start of a new or reopened file) and sets length to the
// bytes written. reserve: reserve the room of a copy the kernel could not clone, where
// reservationPays. Returns 0, the errno value or sourceChanged.
int putContent(int out, const Content& content, bool reserve, std::int64_t& length)
{
    int code = 0;
    length = content.size;
    if (content.bytes) {
        code = writeAll(out, content.bytes->data(), content.size);
    } else if (content.size == 0) {
        code = copyToEnd(content.fd, out, length);
    } else if (::ioctl(out, FICLONE, content.fd) == 0) {
        code = 0; // the blocks are shared: a clone on btrfs or XFS
    } else {
        if (reserve && reservationPays(out) &&
            ::fallocate(out, FALLOC_FL_KEEP_SIZE, 0, content.size) != 0 && noRoom(errno))
            return errno;
        code = copyBytes(content.fd, out, content.size);
    }
    if (!code && content.fd >= 0 && !unchanged(content))
        code = sourceChanged;
    return code;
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
// A folder whose attributes let nothing in it be renamed or removed (chattr +a, +i): a new file
// beside the target could never take its place, nor go away again.
bool keepsEveryName(const Place& place)
{
    const Fd folder(::openat(place.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int flags = 0;
    return folder.valid() && ::ioctl(folder.get(), FS_IOC_GETFLAGS, &flags) == 0 &&
           (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
}

bool renameKeepsIdentity(const Place& place, const struct stat& st)
{
    return st.st_nlink == 1 && st.st_uid == ::geteuid() &&
           ::faccessat(place.folder.get(), ".", W_OK | X_OK, AT_EACCESS) == 0 &&
           !keepsEveryName(place);
}

// Part files of a killed copy: nobody holds their lock any more. A live copy holds the lock of
// its part file from the moment the file has a name until the rename.
void removeLeftovers(const Place& place)
{
    const int folderFd = ::openat(place.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return;
    DIR* listing = ::fdopendir(folderFd);
    if (!listing) {
        ::close(folderFd);
        return;
    }
    const core::Bytes older = place.name + olderPartSuffix;
    while (const dirent* entry = ::readdir(listing)) {
        if (std::strncmp(entry->d_name, partPrefix, sizeof partPrefix - 1) != 0 &&
            std::strncmp(entry->d_name, older.c_str(), older.size()) != 0)
            continue;
        Fd fd(::openat(folderFd, entry->d_name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        struct stat named {};
        if (fd.valid() && ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(folderFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_ino == st.st_ino && named.st_dev == st.st_dev)
            ::unlinkat(folderFd, entry->d_name, 0);
    }
    ::closedir(listing);
}

core::Bytes partName()
{
    static std::mt19937_64 generator{std::random_device{}()};
    static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::uint64_t number = generator();
    core::Bytes name = partPrefix;
    for (int i = 0; i < 12; ++i, number /= 36)
        name += digits[number % 36];
    return name;
}

// Whether the file descriptor is still the file of that name in the folder.
bool stillNamed(const Place& place, const core::Bytes& name, int fd)
{
    struct stat byName {};
    struct stat byFd {};
    return ::fstatat(place.folder.get(), name.c_str(), &byName, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstat(fd, &byFd) == 0 && byName.st_ino == byFd.st_ino && byName.st_dev == byFd.st_dev;
}

struct NewFile {
    Fd fd;
    core::Bytes name; // empty while the file has no name yet
};

enum class Way { Unnamed, Named };

// A file beside the target that vanishes by itself if we die before it is renamed: unnamed
// (O_TMPFILE) where the file system allows and /proc can give it a name later, else named. It
// is locked before it has a name, or at once after, and checked to be still there, so that the
// clean-up of another copy replacing a file in the same folder never takes it away.
core::FileResult<NewFile> createBeside(const Place& place, mode_t mode, Way way)
{
    NewFile file;
    if (way == Way::Unnamed) {
        file.fd = Fd(::openat(place.folder.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
        if (file.fd.valid()) {
            ::flock(file.fd.get(), LOCK_EX);
            return file;
        }
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return core::fail(systemError(place.folderPath, errno));
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const core::Bytes name = partName();
        file.fd = Fd(::openat(place.folder.get(), name.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (!file.fd.valid()) {
            if (errno == EEXIST)
                continue;
            return core::fail(systemError(place.folderPath, errno));
        }
        if (lockWithin(file.fd.get(), LOCK_EX, 1000) && stillNamed(place, name, file.fd.get())) {
            file.name = name;
            return file;
        }
        // Another copy's clean-up took it between the create and the lock.
        ::unlinkat(place.folder.get(), name.c_str(), 0);
    }
    return core::fail(systemError(place.folderPath, EEXIST));
}

// Gives an unnamed file a name beside the target, through /proc (a plain process may not link
// a descriptor by AT_EMPTY_PATH).
int nameBeside(NewFile& file, const Place& place)
{
    const std::string self = "/proc/self/fd/" + std::to_string(file.fd.get());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const core::Bytes name = partName();
        if (::linkat(AT_FDCWD, self.c_str(), place.folder.get(), name.c_str(), AT_SYMLINK_FOLLOW) ==
            0) {
            file.name = name;
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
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

Outcome viaRename(const Place& place, const Content& content, const Old* old,
                  std::optional<FileError>& error, Way way)
{
    const core::Bytes target = place.path();
    core::FileResult<NewFile> created =
        createBeside(place, old ? (old->st.st_mode & 07777) : 0666, way);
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
    if (const int code = putContent(file.fd.get(), content, true, length)) {
        discard();
        error = errorOf(target, code);
        return old && noRoom(code) ? Outcome::InPlace : Outcome::Failed;
    }
    // The settings file: its data on the disk before the rename, or a power loss could leave
    // the new name on an empty file.
    if (content.durable && ::fdatasync(file.fd.get()) != 0) {
        error = systemError(target, errno);
        discard();
        return Outcome::Failed;
    }
    if (file.name.empty()) {
        if (const int code = nameBeside(file, place)) {
            if (code == ENOENT) // /proc went away; the named way needs none
                return viaRename(place, content, old, error, Way::Named);
            error = systemError(place.folderPath, code);
            return Outcome::Failed;
        }
    }
    if (::renameat(place.folder.get(), file.name.c_str(), place.folder.get(), place.name.c_str()) !=
        0) {
        const int code = errno;
        error = systemError(target, code);
        discard();
        // A target that is a mount point (a bind-mounted file), or whose name leads to another
        // file system, cannot be renamed over; a copy over it can still write it.
        return old && (code == EBUSY || code == EXDEV) ? Outcome::InPlace : Outcome::Failed;
    }
    if (content.durable) {
        // And the rename itself. The file is in place by now whatever this gives: a folder that
        // cannot be flushed (some file systems refuse) is no reason to report the save failed.
        Fd folder(::openat(place.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.valid())
            ::fsync(folder.get());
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

// Gives back the room a reservation took past the file's end: ext4 keeps what a fallocate that
// failed half-way took, and a copy that failed leaves the rest of what it reserved, and either
// would stay the file's, unseen, after the program ended. The disk is left with the room it
// had.
void giveBackBeyondEnd(int fd, std::int64_t reservedTo)
{
    struct stat now {};
    if (::fstat(fd, &now) != 0 || now.st_size >= reservedTo)
        return;
    // A truncation to its own size frees what lies past the end on ext4, which punches no
    // hole there; the hole is for the file systems that keep the blocks through a truncation.
    (void)!::ftruncate(fd, now.st_size);
    (void)!::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, now.st_size,
                       reservedTo - now.st_size);
}

// The lock of a rewrite in place, so that no reader of ours sees half of it. A copy of ours
// holds it for one copy; another program may hold one for as long as it likes, and is named as
// what it is.
std::optional<FileError> lockToRewrite(int fd, const core::Bytes& target)
{
    bool had = lockWithin(fd, LOCK_EX, foreignWaitMs);
    int code = had ? 0 : errno;
    const bool ours = !had && code == EWOULDBLOCK && markedAsOurs(fd);
    if (ours) {
        had = lockWithin(fd, LOCK_EX, busyWaitMs);
        code = had ? 0 : errno;
    }
    if (!had) {
        if (code != EWOULDBLOCK)
            return systemError(target, code);
        return problemAt(ours ? Problem::Busy : Problem::LockedByOther, target);
    }
    markAsOurs(fd, true);
    return std::nullopt;
}

FileStatus inPlace(const Place& place, const Content& content)
{
    const core::Bytes target = place.path();
    Fd fd(::openat(place.folder.get(), place.name.c_str(),
                   O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0)
        return core::fail(systemError(target, errno));
    if (!S_ISREG(st.st_mode))
        return core::fail(problemAt(Problem::NotRegular, target, kindOf(st.st_mode)));
    if (std::optional<FileError> refused = lockToRewrite(fd.get(), target))
        return core::fail(*refused);
    if (beyondSizeLimit(content.size))
        return core::fail(systemError(target, EFBIG));
    // Room first: where the disk cannot hold the new content, the old stays untouched. The free
    // room is looked at before any is reserved, since a reservation that fails half-way leaves
    // the file's records grown for good (an extent block on ext4) however much of it is given
    // back; the reservation then catches what the free room cannot show (a quota, another
    // writer).
    const bool reserving = content.size > st.st_size;
    if (reserving) {
        if (const int missing = roomFor(fd.get(), st, content.size))
            return core::fail(systemError(target, missing));
    }
    if (reserving && ::fallocate(fd.get(), FALLOC_FL_KEEP_SIZE, 0, content.size) != 0) {
        const int code = errno;
        if (noRoom(code) || code == EFBIG) {
            giveBackBeyondEnd(fd.get(), content.size);
            return core::fail(systemError(target, code));
        }
        if (const int missing = roomFor(fd.get(), st, content.size))
            return core::fail(systemError(target, missing));
    }
    // The settings file, rewritten in place, is never left a mix of the old list and the new
    // by a kill: what is written is kept whole first, and the next read finishes from it.
    std::optional<Journal> journal;
    if (content.durable && content.bytes)
        journal = Journal::keep(fd.get(), *content.bytes);
    std::int64_t length = 0;
    int code = putContent(fd.get(), content, false, length);
    if (!code && ::ftruncate(fd.get(), length) != 0)
        code = errno;
    if (!code && content.durable && ::fdatasync(fd.get()) != 0)
        code = errno;
    if (!code && journal)
        journal->done();
    if (code) {
        if (reserving)
            giveBackBeyondEnd(fd.get(), content.size);
        return core::fail(errorOf(target, code));
    }
    return {};
}

FileStatus replace(const Place& place, const Content& content)
{
    const core::Bytes target = place.path();
    // Without /proc an unnamed file could not be given a name (a chroot, a sandbox).
    const Way way =
        ::faccessat(AT_FDCWD, "/proc/self/fd", X_OK, 0) == 0 ? Way::Unnamed : Way::Named;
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
            viaRename(place, content, nullptr, error, way);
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
        std::optional<FileError> error;
        switch (viaRename(place, content, &old, error, way)) {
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
