#pragma once

#include "core/bytes.h"

namespace skyvane::os::posix {

// The name of the file that a system-wide install puts beside the program (cmake --install
// decides it, for /usr, /usr/local and /opt): there the program's folder belongs to the system,
// and every user keeps a settings file of their own.
inline constexpr char perUserMarker[] = "per-user-settings";

// The folder of the settings file: programFolder itself, or, with the marker beside the
// program, the user's own $XDG_CONFIG_HOME/skyvane (~/.config/skyvane where XDG_CONFIG_HOME is
// unset or not an absolute path), made private where it is missing. configHome and home are
// the environment's values, or null where unset; without a home the password database's is
// taken.
core::Bytes settingsFolderFor(const core::Bytes& programFolder, const char* configHome,
                              const char* home);

} // namespace skyvane::os::posix
