#pragma once

#include "core/file_error.h"
#include "core/settings_format.h"
#include "core/system.h"

#include <optional>

// Reading and writing skyvane.ini through the system.
namespace skyvane::core::settings {

// What went wrong with the settings file: what the file system said, or the value that could
// not be written because it holds a line break.
struct Error {
    Bytes file;
    std::optional<FileError> io;
    Bytes valueWithLineBreak;
    // The file was missing and could not be made, whatever the caller meant to do with it.
    bool notCreated = false;
};

// firstpath is the program's folder with its trailing separator.
Bytes pathIn(const Bytes& firstpath);

// Creates the file when it is missing, then reads it: what every loader of the settings does.
// With room given, the file's bytes are left there for a later write to reuse.
[[nodiscard]] Result<Contents, Error> load(System& system, const Bytes& path,
                                           Bytes* room = nullptr);
// Replaces the file whole; a failed write leaves the old file as it was. A value holding CR
// or LF is refused before anything is written, since it would shift every line after it.
// With room given, the file is made up in it (what a read left there, say), not in memory
// that a long list would first have to fault in.
[[nodiscard]] Result<void, Error> write(System& system, const Bytes& path, Lent values,
                                        Bytes* room = nullptr);

} // namespace skyvane::core::settings
