#pragma once

#include <string>

namespace skyvane::os::win32 {

// The name of the mutex that marks a copy started from folder by this user: in the session's
// own namespace, from the folder's canonical path (so two spellings of one folder agree) and the
// user's SID, hashed to fit a kernel object's name.
std::wstring instanceMutexName(const std::wstring& folder);

// The name of the mutex that the background copy of that folder holds beside the one above, so
// that a copy can tell whether anything rotates whatever settings windows are open.
std::wstring backgroundMutexName(const std::wstring& folder);

// Holds the mutex for the life of the process; the kernel drops it when the process ends,
// however it ends. True when another living copy held it first.
bool takeInstanceMutex(const std::wstring& name);

// Whether a living copy holds the mutex of that name, without taking it.
bool mutexHeld(const std::wstring& name);

} // namespace skyvane::os::win32
