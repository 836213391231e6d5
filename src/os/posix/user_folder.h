#pragma once

#include "core/bytes.h"

namespace skyvane::os::posix {

// The folder where the copies of one user meet at run time (the journal of a settings file
// rewritten in place): the same for every copy of that user whatever its
// environment, so that a copy started by cron or over ssh, without XDG_RUNTIME_DIR, finds the
// copies of the desktop session. It is /run/user/<uid> where that is ours and private (what
// systemd makes at login), else /tmp/skyvane-<uid>, made 0700 and checked to be ours and
// private, as terminal multiplexers keep their sockets. Empty where neither can be had (another
// user holds the name in /tmp, say); the callers then have a way of their own.
core::Bytes userRuntimeFolder();

// The same rule over other roots, for the tests: systemRoot stands for /run/user and tmp for
// /tmp.
core::Bytes userRuntimeFolderIn(const core::Bytes& systemRoot, const core::Bytes& tmp);

// The user's own folder in /tmp alone, /tmp/skyvane-<uid>, made and checked as above: a place
// that is there for every copy of the user from boot to shutdown, logged in or not. Empty where
// it cannot be had. tmp stands for /tmp, for the tests.
core::Bytes userTmpFolder();
core::Bytes userTmpFolderIn(const core::Bytes& tmp);

// A folder that only this user can write: a real folder (no link), ours, closed to others
// (strict: no access for group and others at all; else no write).
bool privateTo(const core::Bytes& folder, bool strict);

} // namespace skyvane::os::posix
