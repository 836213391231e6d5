#include "platform/instance_registry.h"

#include "platform/lock_leftover.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>

namespace skyvane::platform {

namespace {

QString defaultRuntimeRoot()
{
    // The runtime location is private to the user (mode 0700); the cache folder in the home
    // directory is the fallback where no runtime location can be had.
    QString root = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (root.isEmpty())
        root = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return root;
}

QString scopeFolderName(const QString& programFolder)
{
    QString folder = QDir(programFolder).canonicalPath();
    if (folder.isEmpty())
        folder = QDir(programFolder).absolutePath();
    const QByteArray digest =
        QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    return QStringLiteral("skyvane-") + QString::fromLatin1(digest);
}

// Runs only while the start-up lock is held, when every live copy has long written its lock.
// A lock without readable owner data was left by a copy that died while creating it; one that
// names our own PID was left by a dead copy whose PID we now have. QLockFile takes both for
// live, so they are removed here; removal fails if a live process still holds the file.
void removeLeftover(QLockFile& lock)
{
    qint64 pid = 0;
    QString host;
    QString app;
    if (lock.getLockInfo(&pid, &host, &app))
        removeOwnPidLeftover(lock);
    else
        lock.removeStaleLockFile();
}

bool heldByLiveCopy(const QString& path)
{
    QLockFile other(path);
    other.setStaleLockTime(0); // only a dead owner makes it stale, never its age
    removeLeftover(other);
    if (other.tryLock(0)) {
        other.unlock(); // it was stale; unlocking removes it
        return false;
    }
    return other.error() == QLockFile::LockFailedError;
}

// QLockFile's own waiting doubles its pauses up to seconds; copies started together hold the
// start-up lock for milliseconds each, so short pauses get them all through quickly.
bool lockSoon(QLockFile& lock)
{
    QDeadlineTimer deadline(10000);
    while (!lock.tryLock(0)) {
        if (lock.error() != QLockFile::LockFailedError || deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
    return true;
}

} // namespace

InstanceRegistry::InstanceRegistry(QString programFolder, QString runtimeRoot)
{
    if (runtimeRoot.isEmpty())
        runtimeRoot = defaultRuntimeRoot();
    scope_ = QDir(runtimeRoot).filePath(scopeFolderName(programFolder));
}

InstanceRegistry::~InstanceRegistry() = default;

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
    QDir scope(scope_);
    if (!scope.mkpath(QStringLiteral(".")))
        return false; // no place to look: nothing proves that another copy runs

    QLockFile startup(scope.filePath(QStringLiteral("startup.lock")));
    startup.setStaleLockTime(5000);
    removeOwnPidLeftover(startup);
    if (!lockSoon(startup))
        return false;

    bool found = false;
    const QStringList copies = scope.entryList({QStringLiteral("copy-*.lock")}, QDir::Files);
    for (const QString& name : copies) {
        if (heldByLiveCopy(scope.filePath(name)))
            found = true;
    }

    auto own = std::make_unique<QLockFile>(scope.filePath(
        QStringLiteral("copy-%1.lock").arg(QUuid::createUuid().toString(QUuid::WithoutBraces))));
    own->setStaleLockTime(0);
    if (own->tryLock(0))
        own_ = std::move(own);
    return found;
}

} // namespace skyvane::platform
