#include "os/posix/posix_system.h"

#include "os/posix/files.h"
#include "os/posix/folder_draw.h"
#include "os/posix/reading.h"
#include "os/posix/settings_folder.h"

#include <climits>
#include <cstdlib>
#include <malloc.h>

#include <unistd.h>

namespace skyvane::os::posix {

core::Bytes programFolder()
{
    core::Bytes path(PATH_MAX, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0)
        return ".";
    path.resize(static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    if (slash == core::Bytes::npos)
        return ".";
    return slash == 0 ? core::Bytes("/") : path.substr(0, slash);
}

core::Bytes PosixSystem::programFolder()
{
    return posix::programFolder();
}

core::Bytes PosixSystem::settingsFolder()
{
    // Looked for once: an install that changes under a running copy changes nothing for it.
    if (!settingsFolder_)
        settingsFolder_ =
            settingsFolderFor(programFolder(), std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    return *settingsFolder_;
}

bool PosixSystem::previousInstance()
{
    // The copies that share a settings file are the ones that must agree on one background
    // copy.
    if (!registry_)
        registry_.emplace(settingsFolder());
    return registry_->previousInstance();
}

bool PosixSystem::takeBackgroundRole()
{
    if (!registry_)
        registry_.emplace(settingsFolder());
    return registry_->takeBackgroundRole();
}

int PosixSystem::keepRegistrationAcrossExec()
{
    return registry_ ? registry_->keepAcrossExec() : -1;
}

void PosixSystem::takeOverRegistration(int fd)
{
    if (!registry_)
        registry_.emplace(settingsFolder());
    registry_->takeOver(fd);
}

core::FileStatus PosixSystem::createIfMissing(const core::Bytes& path)
{
    return posix::createIfMissing(path);
}

core::FileResult<core::Bytes> PosixSystem::readFile(const core::Bytes& path)
{
    return readAll(path);
}

core::FileResult<std::unique_ptr<core::FileReading>>
PosixSystem::openForReading(const core::Bytes& path)
{
    return posix::openForReading(path);
}

core::FileStatus PosixSystem::writeFile(const core::Bytes& path, const core::Bytes& content)
{
    return replaceWith(path, content);
}

core::CopyStatus PosixSystem::copyFile(const core::Bytes& source, const core::Bytes& target)
{
    return copyOver(source, target);
}

void PosixSystem::settleFile(const core::Bytes& path)
{
    settle(path);
}

bool PosixSystem::isFolder(const core::Bytes& path)
{
    return posix::isFolder(path);
}

core::FileResult<std::optional<core::Bytes>> PosixSystem::drawFromFolder(const core::Bytes& folder,
                                                                         const core::Pick& pick)
{
    return posix::drawFromFolder(folder, pick);
}

void PosixSystem::returnFreedMemory()
{
    // glibc keeps freed memory in its arenas, and a free() hands back only the top of the
    // main heap; what a long list left in the middle stays resident until trimmed.
    ::malloc_trim(0);
}

} // namespace skyvane::os::posix
