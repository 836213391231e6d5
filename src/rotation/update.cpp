#include "rotation/update.h"

#include "platform/lock_leftover.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <random>
#include <system_error>

namespace skyvane::rotation {

namespace {

constexpr qint64 chunkSize = 4 * 1024 * 1024;
constexpr int maxLinkDepth = 40;

// The file that a chain of symbolic links ends at; writing there keeps the links.
QString resolveLinks(const QString& path)
{
    QString resolved = QFileInfo(path).absoluteFilePath();
    for (int depth = 0; depth < maxLinkDepth; ++depth) {
        const QFileInfo info(resolved);
        if (!info.isSymLink())
            break;
        resolved = info.symLinkTarget();
    }
    return resolved;
}

std::filesystem::path nativePath(const QString& path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

QString copyInto(QFile& in, QFile& out)
{
    QByteArray buffer(chunkSize, Qt::Uninitialized);
    for (;;) {
        const qint64 got = in.read(buffer.data(), buffer.size());
        if (got < 0)
            return in.errorString();
        if (got == 0)
            return {};
        if (out.write(buffer.constData(), got) != got)
            return out.errorString();
    }
}

} // namespace

double timeSeededDraw()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    std::mt19937_64 generator(static_cast<std::uint64_t>(now.count()));
    return std::uniform_real_distribution<double>(0.0, 1.0)(generator);
}

qsizetype pickIndex(qsizetype count, double r)
{
    if (count <= 0)
        return -1;
    if (!(r > 0.0)) // also NaN
        return 0;
    if (r >= 1.0)
        return count - 1;
    const auto index = static_cast<qsizetype>(std::floor(static_cast<double>(count) * r));
    return std::min(index, count - 1);
}

std::optional<CopyError> replaceTarget(const QString& source, const QString& target)
{
    const auto fail = [&](const QString& reason) {
        return std::optional<CopyError>(CopyError{source, target, reason});
    };
    if (source.isEmpty())
        return fail(QStringLiteral("no panorama file is named"));

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(in.errorString());

    const QString real = resolveLinks(target);
    const QString folder = QFileInfo(real).absolutePath();
    if (!QFileInfo(folder).isDir())
        return fail(QStringLiteral("the folder \"%1\" does not exist").arg(folder));

    // One copy at a time per target; the lock also tells whether a part file beside the target
    // belongs to a copy that died, in which case it is ours to remove.
    QLockFile lock(real + QStringLiteral(".skyvane-lock"));
    lock.setStaleLockTime(0);
    platform::removeOwnPidLeftover(lock);
    if (!lock.tryLock(5000)) {
        return fail(lock.error() == QLockFile::LockFailedError
                        ? QStringLiteral("another copy of Skyvane is replacing it right now")
                        : QStringLiteral("cannot create files in \"%1\"").arg(folder));
    }

    QFile out(real + QStringLiteral(".skyvane-part"));
    QFile::remove(out.fileName());
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return fail(out.errorString());

    QString reason = copyInto(in, out);
    if (reason.isEmpty()) {
        const QFileInfo old(real);
        if (old.exists())
            out.setPermissions(old.permissions());
        if (!out.flush())
            reason = out.errorString();
        out.close();
    }
    if (reason.isEmpty()) {
        std::error_code error;
        std::filesystem::rename(nativePath(out.fileName()), nativePath(real), error);
        if (!error)
            return std::nullopt;
        reason = QString::fromLocal8Bit(error.message());
    }
    out.remove();
    return fail(reason);
}

std::optional<CopyError> updatePanorama(const QStringList& panoramas, const QString& target,
                                        const Draw& draw)
{
    const qsizetype index = pickIndex(panoramas.size(), draw());
    if (index < 0)
        return CopyError{{}, target, QStringLiteral("the list of panorama files is empty")};
    return replaceTarget(panoramas.at(index), target);
}

Message emptyTargetMessage(Caller caller)
{
    if (caller == Caller::Tick) {
        return {
            QStringLiteral("Please specify a panorama file location in Skyvane configuration..."),
            QStringLiteral("Skyvane error")};
    }
    return {QStringLiteral("Please specify a textures folder..."),
            QStringLiteral("No Signature file specified...")};
}

Message copyFailedMessage(Caller caller, const CopyError& error)
{
    const QString source =
        error.source.isEmpty() ? QStringLiteral("(no panorama file)") : error.source;
    return {QStringLiteral("Could not copy the panorama file\n%1\nover\n%2\n\nReason: %3.")
                .arg(source, error.target, error.reason),
            caller == Caller::Tick ? QStringLiteral("Skyvane error")
                                   : QStringLiteral("Update failed...")};
}

} // namespace skyvane::rotation
