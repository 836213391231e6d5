/*
 * Decides by PID and host name whether a lock file names this process, and removes one that does
 * but is not held.
 */
#include "platform/lock_leftover.h"

#include <QCoreApplication>
#include <QSysInfo>

namespace skyvane::platform {

bool writtenByThisProcess(const QLockFile& lock)
{
    qint64 pid = 0;
    QString host;
    QString app;
    return lock.getLockInfo(&pid, &host, &app) && pid == QCoreApplication::applicationPid() &&
           (host.isEmpty() || host == QSysInfo::machineHostName());
}

void removeOwnPidLeftover(QLockFile& lock)
{
    // A lock held here names our PID too, so isLocked() must spare it.
    if (!lock.isLocked() && writtenByThisProcess(lock))
        lock.removeStaleLockFile();
}

} // namespace skyvane::platform
