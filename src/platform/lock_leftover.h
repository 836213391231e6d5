#pragma once

#include <QLockFile>

namespace skyvane::platform {

// QLockFile takes a lock for live while the PID written in it runs. A lock left by a dead
// process whose PID this process now has would therefore block us for ever; remove it.
// Removal fails, harmlessly, while a live process still holds the file.
void removeOwnPidLeftover(QLockFile& lock);

// True when the lock names this process as its owner.
bool writtenByThisProcess(const QLockFile& lock);

} // namespace skyvane::platform
