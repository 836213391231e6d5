#pragma once

#include "files/file_error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace skyvane::settings {

inline constexpr char fileName[] = "skyvane.ini";

// What went wrong with the settings file: what the file system said, or the value that could
// not be written because it holds a line break.
struct Error {
    QString file;
    std::optional<files::Error> io;
    QString valueWithLineBreak;
};

// What a read found. A value the file does not reach stays unset, and the caller keeps what
// it had: an empty file sets nothing, a file of one line sets the target alone.
struct Contents {
    std::optional<QString> target;
    std::optional<QString> interval;
    QStringList panoramas;
};

// What a write stores: line 1 the target, line 2 the interval text, then one panorama a line.
struct Values {
    QString target;
    QString interval;
    QStringList panoramas;
};

struct ReadResult {
    Contents contents;
    std::optional<Error> error;
};

// firstpath is the program's folder with its trailing separator.
QString pathIn(const QString& firstpath);

// CR LF, a lone LF and a lone CR each end a line; a terminator at the very end opens no
// further line. Bytes are decoded with the local 8-bit encoding.
Contents parse(const QByteArray& bytes);
// Every line, the last one included, ends with CR LF.
QByteArray serialise(const Values& values);

// True when a value cannot be one line of the file.
bool holdsLineBreak(const QString& value);

// Creates an empty file when none exists; an existing file is never touched. Anything but a
// regular file (a FIFO, a folder) is refused and never opened in a way that can block.
std::optional<Error> createIfMissing(const QString& path);
ReadResult read(const QString& path);
// createIfMissing, then read: what every loader of the settings does.
ReadResult load(const QString& path);
// Replaces the file whole, as files::replaceFile does: atomically where that keeps the file
// what it is (else in place, keeping its other names, owner and mode), and a failed write
// leaves the old file as it was. A value holding CR or LF is refused before anything is
// written, since it would shift every line after it.
std::optional<Error> write(const QString& path, const Values& values);

} // namespace skyvane::settings
