#include "os/posix/instance_registry.h"

#include "core/sha256.h"
#include "os/posix/user_folder.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <string>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace skyvane::os::posix {

namespace {

// Copies started together hold the start-up lock for a millisecond each.
constexpr int startupWaitMs = 10000;

// The folder as the kernel resolves it, so that every way of naming it gives one scope; a
// folder that cannot be resolved is taken as given, made absolute.
core::Bytes canonical(const core::Bytes& folder)
{
    if (char* real = ::realpath(folder.c_str(), nullptr)) {
        core::Bytes path(real);
        std::free(real);
        return path;
    }
    if (!folder.empty() && folder[0] == '/')
        return folder;
    core::Bytes here(PATH_MAX, '\0');
    if (!::getcwd(here.data(), here.size()))
        return folder;
    here.resize(here.find('\0'));
    return (here == "/" ? here : here + '/') + folder;
}

core::Bytes scopeName(const core::Bytes& programFolder)
{
    return "skyvane-" + core::sha256Hex(canonical(programFolder)).substr(0, 32);
}

Fd openLock(const core::Bytes& path)
{
    Fd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid()) // a lock file another copy made, in a folder we may no longer write
        fd = Fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    return fd;
}

// The three lock files of a registry.
struct Locks {
    Fd startup;
    Fd copies;
    Fd background;
};

Locks openLocks(const core::Bytes& folder, const core::Bytes& prefix)
{
    Locks locks;
    locks.startup = openLock(folder + '/' + prefix + "startup.lock");
    locks.copies = openLock(folder + '/' + prefix + "copies.lock");
    locks.background = openLock(folder + '/' + prefix + "background.lock");
    return locks;
}

bool exists(const core::Bytes& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The settings folder keeps the registry beside the settings file where no one else may write
// it (so no one else can plant or remove a lock file there) and where it has the lock files or
// can take them. Both hold for as long as the folder stays as it is, whatever the session does:
// copies started before and after a login, with and without XDG variables, decide alike.
bool keepsItsOwnRegistry(const core::Bytes& folder)
{
    return privateTo(folder, false) &&
           (exists(folder + "/.skyvane-copies.lock") || ::access(folder.c_str(), W_OK) == 0);
}

} // namespace

InstanceRegistry::InstanceRegistry(core::Bytes programFolder, core::Bytes userRoot)
    : programFolder_(std::move(programFolder)), userRoot_(std::move(userRoot))
{
}

bool InstanceRegistry::previousInstance()
{
    if (!asked_) {
        answer_ = !registerAs(false);
        asked_ = true;
    }
    return answer_;
}

bool InstanceRegistry::takeBackgroundRole()
{
    if (!asked_) {
        answer_ = !registerAs(true);
        asked_ = true;
    }
    return !answer_;
}

int InstanceRegistry::keepAcrossExec()
{
    if (!copies_.valid() || !setCloseOnExec(copies_.get(), false))
        return -1;
    return copies_.get();
}

void InstanceRegistry::takeOver(int fd)
{
    asked_ = true;
    answer_ = true;
    // Not handed on again to whatever this program starts.
    if (fd >= 0 && setCloseOnExec(fd, true))
        copies_ = Fd(fd);
}

bool InstanceRegistry::registerAs(bool wantBackground)
{
    Locks locks;
    if (keepsItsOwnRegistry(programFolder_)) {
        locks = openLocks(programFolder_, ".skyvane-");
    } else {
        const core::Bytes root = userRoot_.empty() ? userTmpFolder() : userRoot_;
        if (privateTo(root, true)) {
            const core::Bytes scope = root + '/' + scopeName(programFolder_);
            ::mkdir(scope.c_str(), 0700);
            if (privateTo(scope, true))
                locks = openLocks(scope, {});
        }
    }
    // No place to look (another user holds our folder in /tmp, a full disk at the very first
    // start): nothing proves that another copy runs.
    if (!locks.startup.valid() || !locks.copies.valid())
        return true;

    if (!lockWithin(locks.startup.get(), LOCK_EX, startupWaitMs))
        return true;
    // Every other live copy holds copies.lock shared; only a copy that finds none gets it
    // exclusively. Changing that to shared cannot race another copy, which would first need
    // the start-up lock that we hold.
    const bool alone = ::flock(locks.copies.get(), LOCK_EX | LOCK_NB) == 0;
    if (::flock(locks.copies.get(), LOCK_SH) == 0)
        copies_ = std::move(locks.copies);
    // A copy that is alone is the background copy even where the mark cannot be had (a
    // registry left in a folder that has since become read-only, without background.lock).
    const bool background = (alone || wantBackground) && locks.background.valid() &&
                            ::flock(locks.background.get(), LOCK_EX | LOCK_NB) == 0;
    if (background)
        background_ = std::move(locks.background);
    return alone || background;
}

} // namespace skyvane::os::posix
