#include "os/posix/beside.h"

#include "os/posix/errors.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <random>
#include <string>

#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace skyvane::os::posix {

namespace {

// Short, so that a target name as long as the file system takes still leaves room for it.
// Older versions named their part files <target>.skyvane-part-*; those are removed too.
constexpr char partPrefix[] = ".skyvane-part-";
constexpr char olderPartSuffix[] = ".skyvane-part";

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

} // namespace

core::FileResult<NewFile> createBeside(const Place& place, mode_t mode)
{
    NewFile file;
    // Without /proc an unnamed file could not be given a name (a chroot, a sandbox).
    if (::faccessat(AT_FDCWD, "/proc/self/fd", X_OK, 0) == 0) {
        file.fd = Fd(::openat(place.folder.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
        if (file.fd.valid()) {
            ::flock(file.fd.get(), LOCK_EX);
            return file;
        }
        // The file systems that have no unnamed files (vfat, exFAT, FUSE, NFS) say so in one of
        // these words.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return core::fail(systemError(place.folderPath, errno));
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const core::Bytes name = partName();
        file.fd = Fd(::openat(place.folder.get(), name.c_str(),
                              O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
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

int nameBeside(NewFile& file, const Place& place)
{
    if (!file.name.empty())
        return 0;
    // Through /proc: a plain process may not link a descriptor by AT_EMPTY_PATH.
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

bool keepsEveryName(const Place& place)
{
    const Fd folder(::openat(place.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int flags = 0;
    return folder.valid() && ::ioctl(folder.get(), FS_IOC_GETFLAGS, &flags) == 0 &&
           (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
}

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

} // namespace skyvane::os::posix
