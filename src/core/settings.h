#pragma once

#include "core/file_error.h"
#include "core/settings_format.h"
#include "core/system.h"

#include <memory>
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
// The background copy's reading of the file, which never holds the whole of it. A first walk
// through the opened file takes the target and the interval, and counts the panoramas where
// asked to; the one drawn is taken by a second walk through the same opening of the file.
struct Outline {
    std::optional<Bytes> target;
    std::optional<Bytes> interval;
    std::size_t panoramas = 0;
    // Of the part of the file walked: the whole of it where the panoramas were counted.
    TextForm form;
};
// Creates the file when it is missing, then opens it for reading.
[[nodiscard]] Result<std::unique_ptr<FileReading>, Error> open(System& system, const Bytes& path);
// With checkUtf8, the form tells whether the part walked is UTF-8 beyond ASCII.
[[nodiscard]] Result<Outline, Error> outline(FileReading& file, const Bytes& path,
                                             bool countPanoramas, bool checkUtf8 = true);
// Panorama index, below the count; an empty one where the file no longer reaches it.
[[nodiscard]] Result<Bytes, Error> panoramaAt(FileReading& file, const Bytes& path,
                                              std::size_t index);

// Replaces the file whole; a failed write leaves the old file as it was. A value holding CR
// or LF is refused before anything is written, since it would shift every line after it.
// With room given, the file is made up in it (what a read left there, say), not in memory
// that a long list would first have to fault in.
[[nodiscard]] Result<void, Error> write(System& system, const Bytes& path, Lent values,
                                        Bytes* room = nullptr);

} // namespace skyvane::core::settings
