#include "settings/settings_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace skyvane::settings {

namespace {

QStringList splitLines(const QByteArray& bytes)
{
    QStringList lines;
    lines.reserve(bytes.count('\n') + 1); // most files end their lines with LF or CR LF
    qsizetype start = 0;
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = bytes.at(i);
        if (c != '\r' && c != '\n')
            continue;
        lines.append(QString::fromLocal8Bit(bytes.constData() + start, i - start));
        if (c == '\r' && i + 1 < size && bytes.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.append(QString::fromLocal8Bit(bytes.constData() + start, size - start));
    return lines;
}

Error errorOf(const QFileDevice& file, const QString& path)
{
    return Error{path, file.errorString()};
}

} // namespace

QString pathIn(const QString& firstpath)
{
    return firstpath + QLatin1String(fileName);
}

Contents parse(const QByteArray& bytes)
{
    QStringList lines = splitLines(bytes);
    Contents contents;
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

std::optional<Error> createIfMissing(const QString& path)
{
    if (QFileInfo::exists(path))
        return std::nullopt;
    QFile file(path);
    // NewOnly: a copy that creates the file at the same moment must not be emptied by us.
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || QFileInfo::exists(path))
        return std::nullopt;
    return errorOf(file, path);
}

ReadResult read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, errorOf(file, path)};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {{}, errorOf(file, path)};
    return {parse(bytes), std::nullopt};
}

ReadResult load(const QString& path)
{
    if (auto error = createIfMissing(path))
        return {{}, error};
    return read(path);
}

std::optional<Error> write(const QString& path, const Values& values)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return errorOf(file, path);
    const QByteArray bytes = serialise(values);
    // commit() flushes too, but takes no notice when that flush writes only part of the data
    // (a full disk, a size limit); flushing first catches it.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const Error error = errorOf(file, path);
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return errorOf(file, path);
    return std::nullopt;
}

} // namespace skyvane::settings
