#pragma once

#include "core/bytes.h"
#include "core/draw.h"
#include "core/file_error.h"

#include <optional>

// Folder entries on Windows.
namespace skyvane::os::win32 {

// True when path names a folder (through a link to one).
bool isFolder(const core::Bytes& path);

// One of the bitmaps directly in folder, each equally likely by pick, in one pass of
// FindFirstFileExW that keeps the one name chosen so far; nothing when it holds none. A
// sub-folder is neither walked nor taken, whatever its name, and a name that the ANSI code
// page cannot hold is passed over: no entry of the settings file could name it.
[[nodiscard]] core::FileResult<std::optional<core::Bytes>> drawFromFolder(const core::Bytes& folder,
                                                                          const core::Pick& pick);

} // namespace skyvane::os::win32
