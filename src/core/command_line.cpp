#include "core/command_line.h"

#include "core/texts.h"

namespace skyvane::core::commandLine {

std::optional<Reply> reply(const std::vector<std::string_view>& words)
{
    for (const std::string_view word : words) {
        if (word == "--help" || word == "-h")
            return Reply{usage()};
        if (word == "--version")
            return Reply{version()};
        // "--" alone ends the options by custom and names none.
        if (word.size() > 2 && word.substr(0, 2) == "--")
            return Reply{unknownOption(word), 2};
    }
    return std::nullopt;
}

Bytes unknownOption(std::string_view word)
{
    return "skyvane: unknown option '" + Bytes(word) +
           "'\n"
           "Try 'skyvane --help' for more information.\n";
}

bool asksForHelpOnWindows(const std::vector<std::string_view>& words)
{
    // Windows' own commands take their switches in any case: /? and -H alike.
    const auto lower = [](std::string_view word) {
        Bytes lowered(word);
        for (char& c : lowered) {
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        return lowered;
    };
    for (const std::string_view word : words) {
        const Bytes lowered = lower(word);
        if (lowered == "/?" || lowered == "-h" || lowered == "--help")
            return true;
    }
    return false;
}

Bytes windowsUsage()
{
    return "Usage: skyvane.exe [/settings]\n"
           "\n"
           "Changes the backdrop of the Active Worlds browser every few minutes. The first "
           "copy started stays hidden and copies a panorama picture, chosen at random from "
           "its list, over the browser's backdrop file; running skyvane.exe again while that "
           "copy runs opens the settings window.\n"
           "\n"
           "/settings\topen the settings window, and start the hidden copy first when none "
           "runs (the Start menu's shortcut does this)\n"
           "/?\tshow this help\n";
}

Bytes usage()
{
    return "Usage: skyvane [-h | --help | --version]\n"
           "\n"
           "Changes the backdrop of the Active Worlds browser every few minutes. The first\n"
           "copy started stays hidden and copies a panorama picture, chosen at random from\n"
           "its list, over the browser's backdrop file; running skyvane again while that\n"
           "copy runs opens the settings window.\n"
           "\n"
           "  -h, --help  print this text and exit\n"
           "  --version   print the version and exit\n";
}

Bytes version()
{
    return "skyvane " + Bytes(texts::aboutVersion.substr(texts::aboutVersion.rfind(' ') + 1)) +
           "\n";
}

Bytes needsGraphicalSession()
{
    return "skyvane: needs a graphical session (neither DISPLAY nor WAYLAND_DISPLAY is set)\n";
}

Bytes cannotReachDisplay(std::string_view which, std::string_view why)
{
    return "skyvane: cannot connect to " + Bytes(which) + ": " + Bytes(why) + "\n";
}

} // namespace skyvane::core::commandLine
