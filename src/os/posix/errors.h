#pragma once

// How the parts of os/posix put what the system said into the core's terms.

#include "core/bytes.h"
#include "core/file_error.h"

#include <sys/types.h>

namespace skyvane::os::posix {

core::Kind kindOf(mode_t mode);

// A problem of path that is not an error number of the system.
core::FileError problemAt(core::Problem problem, const core::Bytes& path,
                          core::Kind kind = core::Kind::Other);

// The system's words for an error number, in English whatever the locale.
core::Bytes englishReason(int code);

// The error the system gave for path, with its own words for the code.
core::FileError systemError(const core::Bytes& path, int code);

} // namespace skyvane::os::posix
