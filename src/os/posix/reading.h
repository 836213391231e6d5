#pragma once

#include "core/system.h"
#include "os/posix/source.h"

#include <cstdint>
#include <memory>

namespace skyvane::os::posix {

// A regular file opened for reading in pieces, as readAll opens it (a rewrite a killed copy
// left half done is finished first; a file larger than core::largestRead is refused) and under
// the same shared lock for as long as it is open, so that no copy of ours rewrites it in place
// meanwhile; a rename over it leaves this opening on the file it was. Anything but a regular
// file is refused unopened.
[[nodiscard]] core::FileResult<std::unique_ptr<core::FileReading>>
openForReading(const core::Bytes& path);

// A settings file opened as every reader of it opens it, readAll and openForReading alike: a
// rewrite in place that a killed copy left half done is finished first, and the file is held
// under the shared lock, marked as a copy of ours; the size is the file's after all that.
[[nodiscard]] core::FileResult<Source> openSettingsSource(const core::Bytes& path);

// What a read refuses: a file of size bytes, more than core::largestRead.
core::FileError tooLarge(const core::Bytes& path, std::int64_t size);

} // namespace skyvane::os::posix
