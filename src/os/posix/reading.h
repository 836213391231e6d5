#pragma once

#include "core/system.h"

#include <memory>

namespace skyvane::os::posix {

// A regular file opened for reading in pieces, as readAll opens it (a rewrite a killed copy
// left half done is finished first; a file larger than core::largestRead is refused) and under
// the same shared lock for as long as it is open, so that no copy of ours rewrites it in place
// meanwhile; a rename over it leaves this opening on the file it was. Anything but a regular
// file is refused unopened.
[[nodiscard]] core::FileResult<std::unique_ptr<core::FileReading>>
openForReading(const core::Bytes& path);

} // namespace skyvane::os::posix
