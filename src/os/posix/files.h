#pragma once

#include "core/bytes.h"
#include "core/file_error.h"
#include "core/system.h"

// The file system as the program needs it on Linux. Paths are bytes, as the kernel takes them.
namespace skyvane::os::posix {

// Creates an empty regular file where none exists; an existing file is never changed. A
// symbolic link that points nowhere gets its file created, as writing through it would.
[[nodiscard]] core::FileStatus createIfMissing(const core::Bytes& path);

// The whole content of a regular file, read under a shared lock so that a copy of ours that
// rewrites the file in place is never seen half done. Anything else (a FIFO, a device, a
// folder) is refused before it is opened.
[[nodiscard]] core::FileResult<core::Bytes> readAll(const core::Bytes& path);

// Replaces the file at target with content the way a copy over it would, durably (see
// replace.h): the settings file.
[[nodiscard]] core::FileStatus replaceWith(const core::Bytes& target, const core::Bytes& content);

// Replaces target with a byte-for-byte copy of source by the same rule: the panorama update.
[[nodiscard]] core::CopyStatus copyOver(const core::Bytes& source, const core::Bytes& target);
// What a killed rewrite in place of path left is settled (see journal.h); nothing else is done.
void settle(const core::Bytes& path);

} // namespace skyvane::os::posix
