#pragma once

#include "core/file_error.h"
#include "core/system.h"

// The file system as the program needs it on Windows. Paths are bytes in the ANSI code page;
// every call to Windows takes the wide name.
namespace skyvane::os::win32 {

// Creates an empty file where none exists; an existing regular file is left as it is.
[[nodiscard]] core::FileStatus createIfMissing(const core::Bytes& path);
// The whole content of a regular file, after a rewrite in place that a crash cut short is
// finished (journal.h).
[[nodiscard]] core::FileResult<core::Bytes> readFile(const core::Bytes& path);

// How a replacement went about it, for the tests and the benchmark: a new file, one swapped in,
// one rewritten in place, or none, since the target is the source itself (through a link).
enum class Way { New, Atomic, InPlace, Itself };

// Replaces target whole with content, the way a copy over it would on Windows: a new file, or
// one with a single name that nobody holds open without delete sharing, is written beside it
// and swapped in with ReplaceFileW (which keeps its attributes, ACL and times), so a reader
// never sees half of it; any other file is rewritten in place, so its other names stay, behind
// a journal that lets the next read finish a rewrite a crash cut short (journal.h). A symbolic
// link stays a link: the file it names is replaced, on whichever drive it lies. A read-only
// file is refused, so is a copy the disk has no room for (before a byte is written), a failure
// leaves the old file whole (or, part way through a rewrite, to be finished from its journal),
// and no file is left beside it. Success is reported once the new content is on the disk.
[[nodiscard]] core::FileResult<Way> replaceFile(const core::Bytes& target,
                                                const core::Bytes& content);
// Replaces target with a byte-for-byte copy of source by the same rule, a piece at a time, so
// that a panorama of any size takes a fixed amount of memory.
[[nodiscard]] core::CopyStatus copyFile(const core::Bytes& source, const core::Bytes& target);
// What a killed rewrite in place of path left is settled (see journal.h); nothing else is done.
void settle(const core::Bytes& path);

// The name Windows is given for a path: the whole path, with the prefix that lifts the limit
// of MAX_PATH (\\?\ for a drive, \\?\UNC\ for a share), so that a name past 260 characters
// works as a shorter one does, on every version and whatever the system's setting. A device
// (\\.\) keeps its own form.
std::wstring longName(const std::wstring& path);

} // namespace skyvane::os::win32
