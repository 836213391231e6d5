#pragma once

#include "core/bytes.h"
#include "core/file_error.h"

#include <cstdint>

namespace skyvane::os::posix {

// The new content of a file: bytes in memory, or a regular file open for reading (see
// openSource) of the given size.
struct Content {
    const core::Bytes* bytes = nullptr;
    int fd = -1;
    std::int64_t size = 0;

    static Content of(const core::Bytes& bytes)
    {
        return {&bytes, -1, static_cast<std::int64_t>(bytes.size())};
    }
    static Content ofFile(int fd, std::int64_t size) { return {nullptr, fd, size}; }
};

// Replaces the file at target with content, the way a copy over it would, and atomically where
// that keeps what the file is:
// - a missing target is created;
// - a regular file with one name, owned by this user, in a folder this user may write, is
//   replaced by renaming a new file over it, which keeps its mode and group: a reader sees the
//   old file or the new one, whole;
// - any other regular file (more names, another owner, a group that cannot be kept, a folder
//   that refuses new files) is rewritten in place, so every name, the owner, the group and the
//   mode stay; room is reserved first, so a full disk or a size limit leaves it as it was;
// - anything else (a FIFO, a device, a folder) is refused.
// Symbolic links are followed and kept. A failure leaves nothing beside the target.
[[nodiscard]] core::FileStatus replaceFile(const core::Bytes& target, const Content& content);

} // namespace skyvane::os::posix
