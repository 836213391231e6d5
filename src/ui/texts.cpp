/*
 * Turns failure values into the sentences the user reads. reason() words one file error;
 * copyFailed() and settingsFailed() wrap it in a prompt that already names the files, and hand
 * those names to reason() so that a system error does not repeat them. The caller, a tick or not,
 * decides the title and, for an empty target, the prompt too. Nothing here keeps state or shows a
 * message.
 */
#include "ui/texts.h"

#include <cstring>

namespace skyvane::windows::texts {

namespace {

QString kindName(files::Kind kind)
{
    switch (kind) {
    case files::Kind::Folder:
        return QStringLiteral("a folder");
    case files::Kind::Fifo:
        return QStringLiteral("a FIFO (named pipe)");
    case files::Kind::CharDevice:
    case files::Kind::BlockDevice:
        return QStringLiteral("a device");
    case files::Kind::Socket:
        return QStringLiteral("a socket");
    case files::Kind::Regular:
    case files::Kind::Other:
        break;
    }
    return QStringLiteral("not a regular file");
}

} // namespace

// The named list matters only for Problem::System; NotRegular, for one, quotes error.path in any
// case.
QString reason(const files::Error& error, const QStringList& named)
{
    switch (error.problem) {
    case files::Problem::NotRegular:
        return QStringLiteral("\"%1\" is %2, not a regular file")
            .arg(error.path, kindName(error.kind));
    case files::Problem::MissingFolder:
        return QStringLiteral("the folder \"%1\" does not exist").arg(error.path);
    case files::Problem::NotAFolder:
        return QStringLiteral("\"%1\" is not a folder").arg(error.path);
    case files::Problem::LinkLoop:
        return QStringLiteral("\"%1\" is a loop of symbolic links").arg(error.path);
    case files::Problem::NulInPath:
        return QStringLiteral("the path holds a NUL character, which no file name can");
    case files::Problem::Busy:
        return QStringLiteral("another copy of Skyvane is replacing it right now");
    case files::Problem::System:
        break;
    }
    // System errors take their words from the C library by error number. With error.path in named
    // the result is bare, such as "Permission denied"; otherwise the quoted path goes in front.
    const QString text = QString::fromLocal8Bit(std::strerror(error.code));
    if (named.contains(error.path))
        return text;
    return QStringLiteral("\"%1\": %2").arg(error.path, text);
}

Message emptyTarget(rotation::Caller caller)
{
    if (caller == rotation::Caller::Tick) {
        return {
            QStringLiteral("Please specify a panorama file location in Skyvane configuration..."),
            errorTitle};
    }
    return {QStringLiteral("Please specify a textures folder..."), noTargetTitle};
}

Message copyFailed(rotation::Caller caller, const rotation::CopyError& error)
{
    using Cause = rotation::CopyError::Cause;
    QString why;
    switch (error.cause) {
    case Cause::EmptyList:
        why = QStringLiteral("the list of panorama files is empty");
        break;
    case Cause::UnnamedSource:
        why = QStringLiteral("no panorama file is named");
        break;
    case Cause::Source:
    case Cause::Target:
        // Both paths stand in the prompt below, so reason() need not name either again.
        why = reason(error.file, {error.source, error.target});
        break;
    }
    const QString source =
        error.source.isEmpty() ? QStringLiteral("(no panorama file)") : error.source;
    // One arg() call with three values fills the places in a single pass, so a "%2" inside a file
    // name stays as it is; chained calls would replace it.
    return {QStringLiteral("Could not copy the panorama file\n%1\nover\n%2\n\nReason: %3.")
                .arg(source, error.target, why),
            caller == rotation::Caller::Tick ? errorTitle : updateFailedTitle};
}

QString settingsFailed(const char* verb, const settings::Error& error)
{
    // An unset error.io means that a value was refused for its line break, so it must be tested
    // before it is dereferenced.
    const QString why =
        error.io ? reason(*error.io, {error.file})
                 : QStringLiteral("the value \"%1\" holds a line break, which would shift every "
                                  "line after it")
                       .arg(error.valueWithLineBreak);
    return QStringLiteral("Could not %1 the settings file\n%2\n\nReason: %3.")
        .arg(QLatin1String(verb), error.file, why);
}

QString lineBreakInName(const QString& name)
{
    return QStringLiteral("The file name\n%1\nholds a line break, which no line of the settings "
                          "file can keep. Please rename the file or choose another.")
        .arg(name);
}

} // namespace skyvane::windows::texts
