/*
 * Turns the settings file into values and back. Loading goes through createIfMissing and read to
 * parse, which cuts the bytes into lines and deals them out by position; writing checks the values
 * for line breaks, then serialises them and replaces the file. The file has no keys, so the order
 * of its lines is the whole format.
 */
#include "settings/settings_file.h"

#include "files/file_system.h"
#include "files/replace.h"

namespace skyvane::settings {

namespace {

QStringList splitLines(const QByteArray& bytes)
{
    QStringList lines;
    lines.reserve(bytes.count('\n') + 1); // most files end their lines with LF or CR LF
    qsizetype start = 0;
    const qsizetype size = bytes.size();
    // The bytes a, CR, LF, b, LF, LF, c give four lines: a, b, an empty one and c.
    for (qsizetype i = 0; i < size; ++i) {
        const char c = bytes.at(i);
        if (c != '\r' && c != '\n')
            continue;
        lines.append(QString::fromLocal8Bit(bytes.constData() + start, i - start));
        if (c == '\r' && i + 1 < size && bytes.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    // After a closing terminator start equals size, so no empty last line is added.
    if (start < size)
        lines.append(QString::fromLocal8Bit(bytes.constData() + start, size - start));
    return lines;
}

Error errorOf(const QString& path, const files::Error& io)
{
    return Error{path, io, {}};
}

} // namespace

QString pathIn(const QString& firstpath)
{
    // Adds no separator itself: "/opt/sky/" gives "/opt/sky/skyvane.ini", but "/opt/sky" would
    // give "/opt/skyskyvane.ini".
    return firstpath + QLatin1String(fileName);
}

Contents parse(const QByteArray& bytes)
{
    QStringList lines = splitLines(bytes);
    Contents contents;
    // A blank first line sets the target to empty text; only a file without lines leaves it unset.
    if (!lines.isEmpty())
        contents.target = lines.takeFirst();
    if (!lines.isEmpty())
        contents.interval = lines.takeFirst();
    contents.panoramas = std::move(lines);
    return contents;
}

QByteArray serialise(const Values& values)
{
    // Room for ASCII text up front, so that a long list is not copied again and again as the
    // buffer grows.
    qsizetype expected = values.target.size() + values.interval.size() + 4;
    // The 2 is the entry's CR LF, as the 4 above covers those of the first two lines. Text that
    // encodes to more bytes only makes the buffer grow.
    for (const QString& entry : values.panoramas)
        expected += entry.size() + 2;
    QByteArray bytes;
    bytes.reserve(expected);
    const auto appendLine = [&bytes](const QString& line) {
        bytes.append(line.toLocal8Bit());
        bytes.append("\r\n", 2);
    };
    appendLine(values.target);
    appendLine(values.interval);
    for (const QString& entry : values.panoramas)
        appendLine(entry);
    return bytes;
}

bool holdsLineBreak(const QString& value)
{
    return value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'));
}

std::optional<Error> createIfMissing(const QString& path)
{
    if (auto io = files::createIfMissing(path))
        return errorOf(path, *io);
    return std::nullopt;
}

ReadResult read(const QString& path)
{
    files::Bytes file = files::readAll(path);
    if (file.error)
        return {{}, errorOf(path, *file.error)};
    return {parse(file.bytes), std::nullopt};
}

ReadResult load(const QString& path)
{
    // Must come before the read, so that a missing file loads as an empty one, with no value set,
    // instead of as an error.
    if (auto error = createIfMissing(path))
        return {{}, error};
    return read(path);
}

std::optional<Error> write(const QString& path, const Values& values)
{
    // The values are all checked before the file is touched. A refusal leaves io unset and carries
    // the offending value, which tells it apart from a file system error.
    for (const QString* value : {&values.target, &values.interval}) {
        if (holdsLineBreak(*value))
            return Error{path, std::nullopt, *value};
    }
    for (const QString& entry : values.panoramas) {
        if (holdsLineBreak(entry))
            return Error{path, std::nullopt, entry};
    }
    const QByteArray bytes = serialise(values);
    if (auto io = files::replaceFile(path, files::Content::of(bytes)))
        return errorOf(path, *io);
    return std::nullopt;
}

} // namespace skyvane::settings
