#pragma once

#include "core/bytes.h"
#include "os/posix/fd.h"

namespace skyvane::os::posix {

// Tells whether another copy of the program runs in the same scope: the same user and the same
// folder, the one that holds the settings file (the program folder, or the user's own settings
// folder where an install keeps settings per user). It rests on kernel locks, which die with
// their process whatever PID comes next, and on nothing that other users can write.
//
// The registry of a scope is three lock files:
//   startup.lock     held exclusively (flock) by one starting copy at a time;
//   copies.lock      held shared (flock) by every live copy for as long as it lives;
//   background.lock  held exclusively (flock) by the background copy for as long as it lives.
// They lie where every copy sharing the settings file finds them whatever the session does
// meanwhile (a runtime folder made at login and removed at logout, XDG variables set or not, a
// tmpfs filling up): beside the settings file, named .skyvane-startup.lock and so on, where the
// settings folder is the user's and no one else may write it; else in the folder
// skyvane-<the first 32 hex digits of the SHA-256 of the canonical folder's bytes> of the
// user's own folder in /tmp (user_folder.h), where the settings folder is open to others or not
// ours to write. Which of the two holds depends on the settings folder alone. `lslocks` shows
// each live copy's PID beside the path of copies.lock, and the background copy's beside
// background.lock, which is how the stop scripts and the launcher find the copies of one
// install.
class InstanceRegistry {
public:
    // folder: the scope's folder; userRoot: a folder only this user can write, in place of the
    // user's own folder in /tmp (empty: that one).
    explicit InstanceRegistry(core::Bytes folder, core::Bytes userRoot = {});

    // Checks for other live copies, then registers this one; both under the start-up lock, so
    // that of several copies started together exactly one sees no other. That one is the
    // background copy. Asking again returns the first answer.
    bool previousInstance();

    // Registers this copy as the background one unless a background copy runs already,
    // whatever settings windows are open; false when one runs. The previous-instance question
    // then answers whether this copy is not the background one.
    bool takeBackgroundRole();

    // A copy that goes on as another program of the same install (by exec) hands its
    // registration on: the descriptor that holds it stays open across exec. -1 when none is
    // held.
    int keepAcrossExec();
    // Takes over the registration of the copy that became this program, which found another
    // copy running: the query answers so again without asking, and fd (when not -1) is held
    // for this copy's life, so that the next copy still sees this one.
    void takeOver(int fd);

private:
    // Registers this copy; with wantBackground, as the background copy whenever none runs,
    // else only when no copy runs at all. True when this copy is the background one.
    bool registerAs(bool wantBackground);

    core::Bytes programFolder_;
    core::Bytes userRoot_;
    Fd copies_;
    Fd background_;
    bool asked_ = false;
    bool answer_ = false;
};

} // namespace skyvane::os::posix
