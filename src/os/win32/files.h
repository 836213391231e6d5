#pragma once

#include "core/file_error.h"
#include "core/system.h"

// The file system as the program needs it on Windows. Paths are bytes in the ANSI code page;
// every call to Windows takes the wide name.
namespace skyvane::os::win32 {

// Creates an empty file where none exists; an existing regular file is left as it is.
[[nodiscard]] core::FileStatus createIfMissing(const core::Bytes& path);
// The whole content of a regular file.
[[nodiscard]] core::FileResult<core::Bytes> readFile(const core::Bytes& path);

// How a replacement went about it, for the tests and the benchmark.
enum class Way { New, Atomic, InPlace };

// Replaces target whole with content, the way a copy over it would on Windows: a new file, or
// one with a single name that nobody holds open without delete sharing, is written beside it
// and swapped in with ReplaceFileW (which keeps its attributes, ACL and times), so a reader
// never sees half of it; any other file is rewritten in place, so its other names stay. A
// read-only file is refused, a failure leaves the old file whole, and no file is left beside
// it.
[[nodiscard]] core::FileResult<Way> replaceFile(const core::Bytes& target,
                                                const core::Bytes& content);
// Replaces target with a byte-for-byte copy of source by the same rule.
[[nodiscard]] core::CopyStatus copyFile(const core::Bytes& source, const core::Bytes& target);

} // namespace skyvane::os::win32
