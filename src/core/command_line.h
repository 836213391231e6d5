#pragma once

#include "core/bytes.h"

#include <optional>
#include <string_view>
#include <vector>

// What the program takes from its command line: --help and --version, which print and end
// without starting a copy. Any other word is left to the front-end (Qt takes its own options,
// -platform and the like) and changes nothing of the rules.
namespace skyvane::core::commandLine {

// What the program prints and ends with, for the words after its name: the usage for the
// first --help (or -h), the version for the first --version; nothing where it is to run.
std::optional<Bytes> reply(const std::vector<std::string_view>& words);

// What --help prints, and --version.
Bytes usage();
Bytes version();

// Why the program ends at once where no graphical session is to be had: one line, for the
// terminal or the session's log.
Bytes needsGraphicalSession();
// which: "the X server of DISPLAY=:0", say.
Bytes cannotReachDisplay(std::string_view which, std::string_view why);

} // namespace skyvane::core::commandLine
