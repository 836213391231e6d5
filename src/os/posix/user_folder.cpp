#include "os/posix/user_folder.h"

#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace skyvane::os::posix {

bool privateTo(const core::Bytes& folder, bool strict)
{
    struct stat st {};
    if (folder.empty() || ::lstat(folder.c_str(), &st) != 0)
        return false;
    const mode_t othersMayWrite = strict ? (S_IRWXG | S_IRWXO) : (S_IWGRP | S_IWOTH);
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & othersMayWrite) == 0;
}

core::Bytes userRuntimeFolderIn(const core::Bytes& systemRoot, const core::Bytes& tmp)
{
    const std::string uid = std::to_string(::geteuid());
    const core::Bytes session = systemRoot + '/' + uid;
    if (privateTo(session, true))
        return session;
    return userTmpFolderIn(tmp);
}

core::Bytes userTmpFolderIn(const core::Bytes& tmp)
{
    // Made private from the start, and looked at after: a folder of that name that is not ours
    // and private (planted by another user, or loosened since) is never used, nor repaired.
    const core::Bytes own = tmp + "/skyvane-" + std::to_string(::geteuid());
    ::mkdir(own.c_str(), 0700);
    if (privateTo(own, true))
        return own;
    return {};
}

core::Bytes userTmpFolder()
{
    return userTmpFolderIn("/tmp");
}

core::Bytes userRuntimeFolder()
{
    return userRuntimeFolderIn("/run/user", "/tmp");
}

} // namespace skyvane::os::posix
