#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace skyvane::settings {

inline constexpr char fileName[] = "skyvane.ini";

// What went wrong with a file, in words a user can act on.
struct Error {
    QString file;
    QString reason;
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

// Creates an empty file when none exists; an existing file is never touched.
std::optional<Error> createIfMissing(const QString& path);
ReadResult read(const QString& path);
// createIfMissing, then read: what every loader of the settings does.
ReadResult load(const QString& path);
// Replaces the file whole and atomically: a reader sees the old file or the new one, and a
// failed write leaves the old file as it was.
std::optional<Error> write(const QString& path, const Values& values);

} // namespace skyvane::settings
