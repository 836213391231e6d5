#pragma once

// What the parts of os/posix share among themselves; no other folder includes this.

#include "core/bytes.h"
#include "core/file_error.h"

#include <optional>

#include <sys/types.h>

namespace skyvane::os::posix {

core::Kind kindOf(mode_t mode);

// The folder part of path, as the kernel takes it: "a/b" gives "a", "/b" gives "/", "b" gives
// ".".
core::Bytes folderOf(const core::Bytes& path);

// A problem of path that is not an error number of the system.
core::FileError problemAt(core::Problem problem, const core::Bytes& path,
                          core::Kind kind = core::Kind::Other);

// The error the system gave for path, with its own words for the code.
core::FileError systemError(const core::Bytes& path, int code);

// Where a path stops resolving to a file in an existing folder: the first part of it that is
// missing or is not a folder. Returns nothing when every folder on the way exists.
std::optional<core::FileError> folderProblem(const core::Bytes& path);

// The path that a chain of symbolic links at path ends at: writing there keeps the links, as a
// copy over the link would. A link that points nowhere gives the path it points to.
[[nodiscard]] core::FileResult<core::Bytes> resolveLinks(const core::Bytes& path);

} // namespace skyvane::os::posix
