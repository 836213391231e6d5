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

// The two lock files of a registry.
struct Locks {
    Fd startup;
    Fd copies;
};

Locks openLocks(const core::Bytes& folder, const core::Bytes& prefix)
{
    Locks locks;
    locks.startup = openLock(folder + '/' + prefix + "startup.lock");
    locks.copies = openLock(folder + '/' + prefix + "copies.lock");
    return locks;
}

} // namespace

InstanceRegistry::InstanceRegistry(core::Bytes programFolder, core::Bytes runtimeRoot)
    : programFolder_(std::move(programFolder)), runtimeRoot_(std::move(runtimeRoot))
{
}

bool InstanceRegistry::previousInstance()
{
    if (!asked_) {
        answer_ = checkAndRegister();
        asked_ = true;
    }
    return answer_;
}

int InstanceRegistry::keepAcrossExec()
{
    const int flags = copies_.valid() ? ::fcntl(copies_.get(), F_GETFD) : -1;
    if (flags < 0 || ::fcntl(copies_.get(), F_SETFD, flags & ~FD_CLOEXEC) != 0)
        return -1;
    return copies_.get();
}

void InstanceRegistry::takeOver(int fd)
{
    asked_ = true;
    answer_ = true;
    // Not handed on again to whatever this program starts.
    if (fd >= 0 && ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0)
        copies_ = Fd(fd);
}

bool InstanceRegistry::checkAndRegister()
{
    const auto registryIn = [this](const core::Bytes& runtime) {
        Locks locks;
        if (!privateTo(runtime, true))
            return locks;
        const core::Bytes scope = runtime + '/' + scopeName(programFolder_);
        ::mkdir(scope.c_str(), 0700);
        if (privateTo(scope, true))
            locks = openLocks(scope, {});
        return locks;
    };
    // One place per user, whatever the environment: copies that looked in different places
    // would each be the background copy.
    Locks locks = registryIn(runtimeRoot_.empty() ? userRuntimeFolder() : runtimeRoot_);
    // Without a private runtime folder the copies still have to agree on one background copy:
    // the program folder is theirs alone, as long as no one else may write it.
    if (!locks.copies.valid() && privateTo(programFolder_, false))
        locks = openLocks(programFolder_, ".skyvane-");
    if (!locks.startup.valid() || !locks.copies.valid())
        return false; // no place to look: nothing proves that another copy runs

    if (!lockWithin(locks.startup.get(), LOCK_EX, startupWaitMs))
        return false;
    // Every other live copy holds copies.lock shared; only a copy that finds none gets it
    // exclusively. Changing that to shared cannot race another copy, which would first need
    // the start-up lock that we hold.
    const bool alone = ::flock(locks.copies.get(), LOCK_EX | LOCK_NB) == 0;
    if (::flock(locks.copies.get(), LOCK_SH) == 0)
        copies_ = std::move(locks.copies);
    return !alone;
}

} // namespace skyvane::os::posix
