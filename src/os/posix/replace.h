#pragma once

#include "core/bytes.h"
#include "core/file_error.h"
#include "os/posix/source.h"

#include <cstdint>
#include <ctime>

namespace skyvane::os::posix {

// The new content of a file: bytes in memory, or a regular file open for reading (see
// openSource) with its size and time of change at the open.
struct Content {
    const core::Bytes* bytes = nullptr;
    int fd = -1;
    std::int64_t size = 0;
    timespec modified{};
    // Flushed to the disk before it takes the old content's place, and the rename after it:
    // for a file that is written rarely and must survive a power loss.
    bool durable = false;

    static Content of(const core::Bytes& bytes)
    {
        return {&bytes, -1, static_cast<std::int64_t>(bytes.size()), {}, false};
    }
    static Content ofFile(const Source& source)
    {
        return {nullptr, source.fd.get(), source.size, source.modified, false};
    }
};

// Replaces the file at target with content, the way a copy over it would, and atomically where
// that keeps what the file is:
// - a missing target is created;
// - a regular file with one name, owned by this user, in a folder this user may write, is
//   replaced by renaming a new file over it, which is given its mode, group, ACL and extended
//   attributes: a reader sees the old file or the new one, whole;
// - any other regular file (more names, another owner, a group or attributes that cannot be
//   given to a new file, a folder that refuses new files) is rewritten in place, so every name,
//   the owner, the group, the mode and the attributes stay; room is reserved first (or, where
//   the file system cannot reserve, its free room looked at), so a full disk or a size limit
//   leaves it as it was. So is a file whose folder has room for one copy but not two;
// - a file this user may not write (mode 0444, say) is refused, as a copy over it would be;
// - anything else (a FIFO, a device, a folder) is refused.
// Symbolic links are followed and kept, by the rule of locate() (locate.h). A source that
// changes while it is copied fails the replacement with Problem::Changed; on the rename path
// the old file then stays. A failure leaves nothing beside the target.
[[nodiscard]] core::FileStatus replaceFile(const core::Bytes& target, const Content& content);

} // namespace skyvane::os::posix
