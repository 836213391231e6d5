#pragma once

#include "core/bytes.h"
#include "os/posix/fd.h"

namespace skyvane::os::posix {

// Tells whether another copy of the program runs in the same scope: the same user and the same
// folder, the one that holds the settings file (the program folder, or the user's own settings
// folder where an install keeps settings per user). It rests on kernel locks, which die with
// their process whatever PID comes next, and on nothing that other users can write.
//
// The registry of a scope is a folder holding two files:
//   startup.lock  held exclusively (flock) by one starting copy at a time;
//   copies.lock   held shared (flock) by every live copy for as long as it lives.
// The folder is <runtime>/skyvane-<the first 32 hex digits of the SHA-256 of the canonical
// folder's bytes>, where runtime is the user's runtime folder (user_folder.h), the same for
// every copy of the user whatever its environment. Where none can be had, the registry is the
// folder itself, with the files named .skyvane-startup.lock and .skyvane-copies.lock, as long as
// no one else may write there. `lslocks` shows each live copy's PID beside the path of
// copies.lock, which is how the stop scripts find the copies of one install.
class InstanceRegistry {
public:
    // folder: the scope's folder; runtimeRoot: a folder only this user can write (empty: the
    // user's runtime folder).
    explicit InstanceRegistry(core::Bytes folder, core::Bytes runtimeRoot = {});

    // Checks for other live copies, then registers this one; both under the start-up lock, so
    // that of several copies started together exactly one sees no other. Asking again returns
    // the first answer.
    bool previousInstance();

    // A copy that goes on as another program of the same install (by exec) hands its
    // registration on: the descriptor that holds it stays open across exec. -1 when none is
    // held.
    int keepAcrossExec();
    // Takes over the registration of the copy that became this program, which found another
    // copy running: the query answers so again without asking, and fd (when not -1) is held
    // for this copy's life, so that the next copy still sees this one.
    void takeOver(int fd);

private:
    bool checkAndRegister();

    core::Bytes programFolder_;
    core::Bytes runtimeRoot_;
    Fd copies_;
    bool asked_ = false;
    bool answer_ = false;
};

} // namespace skyvane::os::posix
