#include "core/texts.h"

#include <algorithm>

namespace skyvane::core::texts {

namespace {

// Where a long name is cut: never inside a character of UTF-8 (Linux's local encoding), so
// that the piece shown does not end in half of one. In a single-byte code page that moves the
// cut by a byte or two at most.
std::size_t characterStart(const Bytes& text, std::size_t at)
{
    for (int back = 0; back < 3 && at > 0 && at < text.size() &&
                       (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
         ++back)
        --at;
    return at;
}

Bytes quoted(const Bytes& path)
{
    // Appended rather than added: GCC 12 at -O3 takes "\"" + text for an overlapping copy.
    Bytes text(1, '"');
    text += shortened(path);
    text += '"';
    return text;
}

Bytes kindName(Kind kind)
{
    switch (kind) {
    case Kind::Folder:
        return "a folder";
    case Kind::Fifo:
        return "a FIFO (named pipe)";
    case Kind::CharDevice:
    case Kind::BlockDevice:
        return "a device";
    case Kind::Socket:
        return "a socket";
    case Kind::Regular:
    case Kind::Other:
        break;
    }
    return "not a regular file";
}

} // namespace

Bytes shortened(const Bytes& name)
{
    if (name.size() <= longestShown)
        return name;
    const std::size_t head = characterStart(name, shownEachEnd);
    const std::size_t tail = characterStart(name, name.size() - shownEachEnd);
    return name.substr(0, head) + "..." + name.substr(tail);
}

Bytes reason(const FileError& error, std::initializer_list<std::string_view> named)
{
    switch (error.problem) {
    case Problem::NotRegular:
        return quoted(error.path) + " is " + kindName(error.kind) + ", not a regular file";
    case Problem::MissingFolder:
        return "the folder " + quoted(error.path) + " does not exist";
    case Problem::NotAFolder:
        return quoted(error.path) + " is not a folder";
    case Problem::LinkLoop:
        return quoted(error.path) + " is a loop of symbolic links";
    case Problem::NulInPath:
        return "the path holds a NUL character, which no file name can";
    case Problem::Busy:
        return "another copy of Skyvane is replacing it right now";
    case Problem::LockedByOther:
        return "another program holds a lock on " + quoted(error.path) + " right now";
    case Problem::ForeignLink:
        return quoted(error.path) +
               " is a symbolic link of another user in a shared folder, which is not followed";
    case Problem::Changed:
        return quoted(error.path) + " changed while it was copied";
    case Problem::TooLarge:
        return quoted(error.path) + " is too large to read: " + std::to_string(error.size) +
               " bytes, more than the " + std::to_string(largestRead >> 30) +
               " GiB that Skyvane reads";
    case Problem::Unprotected:
        return quoted(error.path) +
               " must be rewritten in place, and there is no folder on a disk where Skyvane can "
               "keep it safe meanwhile: its own folder takes no new files or keeps every name, "
               "and the home folder is missing or in memory. It was left as it was";
    case Problem::System:
        break;
    }
    const Bytes words = error.reason.empty() ? "system error " + std::to_string(error.code)
                                             : shortened(error.reason);
    if (std::find(named.begin(), named.end(), std::string_view(error.path)) != named.end())
        return words;
    return quoted(error.path) + ": " + words;
}

Message emptyTarget(Caller caller)
{
    if (caller == Caller::Tick)
        return {"Please specify a panorama file location in Skyvane configuration...",
                Bytes(errorTitle)};
    return {"Please specify a textures folder...", Bytes(noTargetTitle)};
}

Message copyFailed(Caller caller, const CopyError& error)
{
    using Cause = CopyError::Cause;
    Bytes why;
    switch (error.cause) {
    case Cause::EmptyList:
        why = "the list of panorama files is empty";
        break;
    case Cause::UnnamedSource:
        why = "no panorama file is named";
        break;
    case Cause::EmptyFolder:
        why = "the folder holds no bitmap (*.bmp)";
        break;
    case Cause::Source:
    case Cause::Target:
    case Cause::Folder:
        why = reason(error.file, {error.source, error.target});
        break;
    }
    if (error.cause == Cause::EmptyFolder || error.cause == Cause::Folder)
        return {"Could not copy a panorama file of the folder\n" + shortened(error.source) +
                    "\nover\n" + shortened(error.target) + "\n\nReason: " + why + ".",
                Bytes(caller == Caller::Tick ? errorTitle : updateFailedTitle)};
    const Bytes source = error.source.empty() ? "(no panorama file)" : shortened(error.source);
    return {"Could not copy the panorama file\n" + source + "\nover\n" + shortened(error.target) +
                "\n\nReason: " + why + ".",
            Bytes(caller == Caller::Tick ? errorTitle : updateFailedTitle)};
}

Bytes settingsFailed(std::string_view verb, const settings::Error& error)
{
    const Bytes why = error.io ? reason(*error.io, {error.file})
                               : "the value " + quoted(error.valueWithLineBreak) +
                                     " holds a line break, which would shift every line after it";
    return "Could not " + Bytes(error.notCreated ? "create" : verb) + " the settings file\n" +
           shortened(error.file) + "\n\nReason: " + why + ".";
}

Bytes unreadSettingsNotSaved(const Bytes& file)
{
    return "Could not save the settings file\n" + shortened(file) +
           "\n\nReason: it could not be read when this window opened, so saving would replace "
           "settings that the window never showed. Mend the file or move it away, then open the "
           "settings window again.";
}

Bytes lineBreakInName(const Bytes& name)
{
    return "The file name\n" + shortened(name) +
           "\nholds a line break, which no line of the settings file can keep. Please rename "
           "the file or choose another.";
}

Bytes nameNotRepresentable()
{
    return "The file name holds characters that the settings file cannot store in this "
           "system's code page. Please rename the file or choose another.";
}

namespace {

// A few names, one a line; a drop of thousands names the first ones and counts the rest.
Bytes listed(const Entries& names)
{
    constexpr std::size_t mostNamed = 10;
    Bytes text;
    for (std::size_t i = 0; i < names.size() && i < mostNamed; ++i)
        text += shortened(names[i]) + "\n";
    if (names.size() > mostNamed)
        text += "and " + std::to_string(names.size() - mostNamed) + " more\n";
    return text;
}

} // namespace

Bytes dropRefused(const Entries& names)
{
    return Bytes(names.size() == 1 ? "This file is" : "These files are") +
           " not a bitmap (*.bmp) or a folder, so the list did not take " +
           (names.size() == 1 ? "it" : "them") + ":\n" + listed(names);
}

Bytes targetDropRefused(const Entries& names)
{
    return "The path of the panorama file takes one bitmap (*.bmp), so it was left as it was. "
           "Dropped:\n" +
           listed(names);
}

Bytes authorCredit()
{
    return "Written by the Skyvane developers";
}

Bytes passingOnNotice()
{
    return "Skyvane is free software under the MIT licence: you may use, copy, change and pass "
           "it on, as long as its licence goes with it.";
}

Bytes commentsInvitation()
{
    // The project has no mailbox; what the author reads is its page of issues.
    return "Comments and fault reports are welcome at " + Bytes(faultReportPage) + ".";
}

Bytes trademarkNotice()
{
    return "Active Worlds is a trademark of its owners: " + Bytes(activeWorldsSite);
}

Bytes cacheFolderParagraph()
{
    return "This is the bmp file in your Alpha World Cache that the world reads for the "
           "panorama. It is usually called fall_day1.bmp but depending on what world you are "
           "changing it may vary. If you are unsure, launch Active Worlds, teleport to the "
           "world that you want and choose Options|World. Then look at the filename of the "
           "'Backdrop'. The file usually lies in the textures folder of the world server's "
           "folder inside the art folder of the Active Worlds cache, such as cache\\art\\" +
           Bytes(worldServer) + "\\textures.";
}

Bytes downloadParagraph()
{
    return "Never heard of Active Worlds? (Why then did you download this? =)) I Seriously "
           "recommend it. You can download it free from " +
           Bytes(activeWorldsSite) + ".";
}

Bytes faultReportLine()
{
    return "Write to the author: " + Bytes(faultReportPage);
}

Bytes homePageLine()
{
    return "Home page: " + Bytes(projectPage);
}

Bytes latestVersionLine()
{
    return "You can get the latest version of Skyvane or download some custom panoramas to use "
           "at: " +
           Bytes(projectPage);
}

std::vector<Bytes> helpLabels(std::size_t tab)
{
    switch (tab) {
    case 0:
        return {
            Bytes("Skyvane V1.1 Help"),
            Bytes("Welcome to Skyvane.  This program is so simple to use I didn't even bother "
                  "writing "
                  "a windows help file for it so you get this=)."),
            Bytes("What does it do?"),
            Bytes(
                "Skyvane was made to be used with the ActiveWorlds, a 3D virtual communtiy on the "
                "internet. It automatically changes the panorama file used by the Active Worlds "
                "browser as the backdrop of the world. This happens at regular time intervals "
                "which "
                "you can specify. "),
            Bytes("How to use it:"),
            Bytes(
                "Skyvane is designed to be put in the startup folder. When you run Skyvane it is "
                "hidden in the background and updates the panorama file at intervals specified in "
                "the settings. To change settings and access the main window run Skyvane again. "
                "When "
                "you close the visible Skyvane the hidden one will stay open. As of this version "
                "there is no way to close the hidden instance apart from rebooting or using CTRL + "
                "ALT + DEL. This may be changed in the next version (if someone feels like sending "
                "me money as an incentive=))."),
        };
    case 1:
        return {
            Bytes("How to..."),
            Bytes("Add or remove Panorama Files:"),
            Bytes("You can add and remove Panorama Files from the listbox at the top of the main "
                  "window. To add a bmp just click 'Add' and choose the file from the standard "
                  "Windows "
                  "95 file dialoug. To remove a file, select it and click the 'Remove' button."),
            Bytes("Update the panorama file immediately:"),
            Bytes("To update the panorma file immediately using the current settings, click the "
                  "'Update Now' button."),
            Bytes("Note:"),
            Bytes("          For the panorama to take effect you must either restart AW or "
                  "teleport to "
                  "another world and back."),
            Bytes("Change the cache panorama path:"),
            cacheFolderParagraph(),
        };
    case 2:
        return {
            Bytes("How to..."),
            Bytes("Change the time interval that the panorama updates:"),
            Bytes(
                "The time interval is changed in the 'Time interval(mins)' box on the main window. "
                "The interval is in minutes."),
            Bytes("Dowload Active Worlds:"),
            downloadParagraph(),
            Bytes("Contact the author to compliment him on a fine free program:"),
            faultReportLine(),
            homePageLine(),
            latestVersionLine(),
        };
    default:
        return {};
    }
}

} // namespace skyvane::core::texts
