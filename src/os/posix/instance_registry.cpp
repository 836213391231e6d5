#include "platform/instance_registry.h"

#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace skyvane::platform {

namespace {

// Copies started together hold the start-up lock for a millisecond each.
constexpr int startupWaitMs = 10000;

// A folder that only this user can write: ours, and no one else may write it.
bool privateTo(const QString& folder, bool strict)
{
    struct stat st {};
    if (folder.isEmpty() || ::lstat(files::encoded(folder).constData(), &st) != 0)
        return false;
    const mode_t othersMayWrite = strict ? (S_IRWXG | S_IRWXO) : (S_IWGRP | S_IWOTH);
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & othersMayWrite) == 0;
}

QString scopeName(const QString& programFolder)
{
    QString folder = QDir(programFolder).canonicalPath();
    if (folder.isEmpty())
        folder = QDir(programFolder).absolutePath();
    const QByteArray digest =
        QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    return QStringLiteral("skyvane-") + QString::fromLatin1(digest);
}

files::Fd openLock(const QString& path)
{
    const QByteArray name = files::encoded(path);
    files::Fd fd(::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid()) // a lock file another copy made, in a folder we may no longer write
        fd = files::Fd(::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    return fd;
}

struct Place {
    files::Fd startup;
    files::Fd copies;
};

Place openPlace(const QString& folder, const QString& prefix)
{
    Place place;
    place.startup = openLock(folder + QLatin1Char('/') + prefix + QStringLiteral("startup.lock"));
    place.copies = openLock(folder + QLatin1Char('/') + prefix + QStringLiteral("copies.lock"));
    return place;
}

} // namespace

InstanceRegistry::InstanceRegistry(QString programFolder, QString runtimeRoot)
    : programFolder_(std::move(programFolder)), runtimeRoot_(std::move(runtimeRoot))
{
}

bool InstanceRegistry::previousInstance()
{
    if (!asked_) {
        answer_ = checkAndRegister();
        asked_ = true;
    }
    return answer_;
}

bool InstanceRegistry::checkAndRegister()
{
    // The user's private runtime folder; Qt's own only where that one is missing or not ours.
    const auto registryIn = [this](const QString& runtime) {
        Place place;
        if (!privateTo(runtime, true))
            return place;
        const QString scope = runtime + QLatin1Char('/') + scopeName(programFolder_);
        ::mkdir(files::encoded(scope).constData(), 0700);
        if (privateTo(scope, true))
            place = openPlace(scope, {});
        return place;
    };
    Place place =
        registryIn(runtimeRoot_.isEmpty() ? qEnvironmentVariable("XDG_RUNTIME_DIR") : runtimeRoot_);
    if (!place.copies.valid() && runtimeRoot_.isEmpty())
        place = registryIn(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    // Without a private runtime folder the copies still have to agree on one background copy:
    // the program folder is theirs alone, as long as no one else may write it.
    if (!place.copies.valid() && privateTo(programFolder_, false))
        place = openPlace(programFolder_, QStringLiteral(".skyvane-"));
    if (!place.startup.valid() || !place.copies.valid())
        return false; // no place to look: nothing proves that another copy runs

    if (!files::lockWithin(place.startup.get(), LOCK_EX, startupWaitMs))
        return false;
    // Every other live copy holds copies.lock shared; only a copy that finds none gets it
    // exclusively. Changing that to shared cannot race another copy, which would first need
    // the start-up lock that we hold.
    const bool alone = ::flock(place.copies.get(), LOCK_EX | LOCK_NB) == 0;
    if (::flock(place.copies.get(), LOCK_SH) == 0)
        copies_ = std::move(place.copies);
    return !alone;
}

} // namespace skyvane::platform
