#pragma once

#include "core/bytes.h"

#include <optional>
#include <string_view>
#include <vector>

// What the program takes from its command line: --help and --version, which print and end
// without starting a copy. A word of one dash is left to the front-end (Qt takes its own
// options, -platform and the like) and changes nothing of the rules; a word of two dashes that
// the program does not know is a mistake the user should hear of rather than a copy that
// silently ignores it.
namespace skyvane::core::commandLine {

// What the program prints, and the status it ends with: 0 with the text for the standard
// output, 2 with the text for the standard error.
struct Reply {
    Bytes text;
    int status = 0;
};

// What the program ends with, for the words after its name: the usage for the first --help
// (or -h), the version for the first --version, the unknown option named for the first word
// of two dashes that is neither; nothing where it is to run.
std::optional<Reply> reply(const std::vector<std::string_view>& words);

// What --help prints, and --version.
Bytes usage();
Bytes version();
// The first lines of the standard error for a word that is no option of the program.
Bytes unknownOption(std::string_view word);

// On Windows, where a switch is a slash or a dash and help is asked for with /?: true for /?,
// -h or --help among the words. Any other word is ignored there, as it always was.
bool asksForHelpOnWindows(const std::vector<std::string_view>& words);
// What the program shows in a message box for it.
Bytes windowsUsage();

// Why the program ends at once where no graphical session is to be had: one line, for the
// terminal or the session's log.
Bytes needsGraphicalSession();
// which: "the X server of DISPLAY=:0", say.
Bytes cannotReachDisplay(std::string_view which, std::string_view why);

} // namespace skyvane::core::commandLine
