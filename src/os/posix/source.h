#pragma once

#include "core/bytes.h"
#include "core/file_error.h"
#include "os/posix/fd.h"

#include <cstdint>
#include <ctime>

namespace skyvane::os::posix {

// A regular file opened for reading, and its size and time of change at the open: a copy that
// ends with either changed has mixed two versions of the file.
struct Source {
    Fd fd;
    std::int64_t size = 0;
    timespec modified{};
};

// Opens a regular file for reading. Anything else (a FIFO, a device, a folder) is refused
// before it is opened, so nothing can block or act on the open.
[[nodiscard]] core::FileResult<Source> openSource(const core::Bytes& path);

} // namespace skyvane::os::posix
