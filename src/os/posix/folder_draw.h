#pragma once

#include "core/bytes.h"
#include "core/draw.h"
#include "core/file_error.h"

#include <optional>

// Folder entries on Linux.
namespace skyvane::os::posix {

// True when path names a folder, through symbolic links.
bool isFolder(const core::Bytes& path);

// One of the bitmaps directly in folder, each equally likely by pick, in one pass of readdir
// that keeps the one name chosen so far; nothing when it holds none. A sub-folder is neither
// walked nor taken, whatever its name; a symbolic link is taken where it leads to a file.
[[nodiscard]] core::FileResult<std::optional<core::Bytes>> drawFromFolder(const core::Bytes& folder,
                                                                          const core::Pick& pick);

} // namespace skyvane::os::posix
