#pragma once

#include "core/bytes.h"
#include "core/file_error.h"
#include "os/posix/fd.h"

namespace skyvane::os::posix {

// Where a path leads: its folder, open (O_PATH), and the last name in it, which is no symbolic
// link (it may be missing). Every later call works relative to the folder, so that no path
// longer than the one given is ever built and a folder renamed meanwhile cannot redirect it.
struct Place {
    Fd folder;
    core::Bytes folderPath; // for messages: the folder as reached, through any links
    core::Bytes name;
    core::Bytes given; // the path as given
    bool throughLink = false;

    // The file's path for messages: as given, unless a link led elsewhere.
    core::Bytes path() const;
};

// Walks path part by part and follows symbolic links as the kernel does with the setting that
// Debian ships (fs.protected_symlinks = 1), whatever this machine's setting is: in a sticky
// folder that others may write, a link is followed only when its owner is this user or the
// folder's owner, so that nobody can plant a link that makes us write or read a file of ours
// through a shared folder. A link at the end that points nowhere gives the place it points to,
// as writing through it would. Refusals name the part at fault: a missing folder, a file used
// as a folder, a loop of links, a link of another user.
[[nodiscard]] core::FileResult<Place> locate(const core::Bytes& path);

} // namespace skyvane::os::posix
