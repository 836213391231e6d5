#pragma once

#include "core/bytes.h"
#include "core/result.h"

#include <cstdint>

namespace skyvane::core {

// What a path names, as far as a copy cares.
enum class Kind { Regular, Folder, Fifo, CharDevice, BlockDevice, Socket, Other };

enum class Problem {
    System,        // the system refused: code and reason say how
    NotRegular,    // path names something other than a regular file: kind says what
    MissingFolder, // path is a folder that does not exist
    NotAFolder,    // path is used as a folder but names something else
    LinkLoop,      // path is a chain of symbolic links that never ends
    NulInPath,     // path holds a NUL character, which no file name can
    Busy,          // another copy of the program is writing the file at this moment
    LockedByOther, // another program holds a lock on the file
    ForeignLink,   // path is a symbolic link of another user in a shared sticky folder, which
                   // the system would not follow either (code is EACCES)
    Changed,       // path changed while it was copied, so the copy would mix two files
    TooLarge,      // path is larger than a read may take into memory: size says how large
    Unprotected,   // path must be rewritten in place, and there is nowhere on a disk to keep
                   // what the rewrite overwrites until it is done
};

// What went wrong with a file, as values; the core chooses the words around them.
struct FileError {
    Problem problem = Problem::System;
    Bytes path;
    int code = 0; // the system's error number, where it gave one
    Bytes reason; // the system's own words for code, in the local 8-bit encoding
    Kind kind = Kind::Other;
    std::int64_t size = 0; // the file's size, where that is the problem
};

template <typename T> using FileResult = Result<T, FileError>;
using FileStatus = Result<void, FileError>;

} // namespace skyvane::core
