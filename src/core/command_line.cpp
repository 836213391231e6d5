#include "core/command_line.h"

#include "core/texts.h"

namespace skyvane::core::commandLine {

std::optional<Bytes> reply(const std::vector<std::string_view>& words)
{
    for (const std::string_view word : words) {
        if (word == "--help" || word == "-h")
            return usage();
        if (word == "--version")
            return version();
    }
    return std::nullopt;
}

Bytes usage()
{
    return "Usage: skyvane [--help | --version]\n"
           "\n"
           "Changes the backdrop of the Active Worlds browser every few minutes. The first\n"
           "copy started stays hidden and copies a panorama picture, chosen at random from\n"
           "its list, over the browser's backdrop file; running skyvane again while that\n"
           "copy runs opens the settings window.\n"
           "\n"
           "  --help     print this text and exit\n"
           "  --version  print the version and exit\n";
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
