#pragma once

#include "core/bytes.h"
#include "core/file_error.h"
#include "os/posix/copy.h"

namespace skyvane::os::posix {

// Replaces the file at target with content, the way a copy over it would, atomically where that
// keeps what the file is, and durably: it returns only once the new content is on the disk.
// - a missing target is created;
// - a regular file with one name, owned by this user, in a folder this user may write, is
//   replaced by renaming a new file over it, which is given its mode, group, ACL and extended
//   attributes: a reader, a kill or a power cut sees the old file or the new one, whole;
// - any other regular file (more names, another owner, a group or attributes that cannot be
//   given to a new file, a folder that refuses new files) is rewritten in place, so every name,
//   the owner, the group, the mode and the attributes stay, under the protection of a journal
//   (journal.h); the free room is looked at first, and a rewrite that fails half-way is undone,
//   so a full disk or a size limit leaves it as it was. So is a file whose folder has room for
//   one copy but not two;
// - a file this user may not write (mode 0444, say) is refused, as a copy over it would be;
// - anything else (a FIFO, a device, a folder) is refused.
// Symbolic links are followed and kept, by the rule of locate() (locate.h). A source that
// changes while it is copied fails the replacement with Problem::Changed; on the rename path
// the old file then stays. A failure leaves nothing beside the target.
[[nodiscard]] core::FileStatus replaceFile(const core::Bytes& target, const Content& content);

} // namespace skyvane::os::posix
