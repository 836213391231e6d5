#pragma once

#include <QString>

namespace skyvane::files {

// What a path names, as far as a copy cares.
enum class Kind { Regular, Folder, Fifo, CharDevice, BlockDevice, Socket, Other };

enum class Problem {
    System,        // the system refused: code holds the errno value
    NotRegular,    // path names something other than a regular file: kind says what
    MissingFolder, // path is a folder that does not exist
    NotAFolder,    // path is used as a folder but names something else
    LinkLoop,      // path is a chain of symbolic links that never ends
    NulInPath,     // path holds a NUL character, which no file name can
    Busy,          // another copy of the program is writing the file at this moment
};

// What went wrong with a file, as values; the windows choose the words.
struct Error {
    Problem problem = Problem::System;
    QString path;
    int code = 0;
    Kind kind = Kind::Other;
};

} // namespace skyvane::files
