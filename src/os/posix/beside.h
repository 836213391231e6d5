#pragma once

#include "core/bytes.h"
#include "core/file_error.h"
#include "os/posix/fd.h"
#include "os/posix/locate.h"

#include <sys/types.h>

// New files made beside an old one, in its folder, before they take its place or a name of
// their own: unnamed while they are written wherever the kernel allows.
namespace skyvane::os::posix {

struct NewFile {
    Fd fd;
    core::Bytes name; // empty while the file has no name yet
};

// A file in place's folder that vanishes by itself if we die before it is named: unnamed
// (O_TMPFILE) where the file system allows and /proc can give it a name later, else named. It
// is locked before it has a name, or at once after, and checked to be still there, so that the
// clean-up of another copy working in the same folder never takes it away.
[[nodiscard]] core::FileResult<NewFile> createBeside(const Place& place, mode_t mode);

// Gives a file made by createBeside a name of its own in the folder, if it has none yet; 0 or
// the errno value.
[[nodiscard]] int nameBeside(NewFile& file, const Place& place);

// A folder whose attributes let nothing in it be renamed or removed (chattr +a, +i): a new file
// beside a file there could never take its place, nor go away again.
bool keepsEveryName(const Place& place);

// Removes what killed copies left in place's folder under the names of new files: nobody holds
// their lock any more. A live copy holds the lock of its file from before it has a name.
void removeLeftovers(const Place& place);

} // namespace skyvane::os::posix
