#include "core/texts.h"

#include <algorithm>

namespace skyvane::core::texts {

namespace {

Bytes quoted(const Bytes& path)
{
    return "\"" + path + "\"";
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

Bytes reason(const FileError& error, const std::vector<Bytes>& named)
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
    case Problem::ForeignLink:
        return quoted(error.path) +
               " is a symbolic link of another user in a shared folder, which is not followed";
    case Problem::Changed:
        return quoted(error.path) + " changed while it was copied";
    case Problem::System:
        break;
    }
    const Bytes words =
        error.reason.empty() ? "system error " + std::to_string(error.code) : error.reason;
    if (std::find(named.begin(), named.end(), error.path) != named.end())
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
    case Cause::Source:
    case Cause::Target:
        why = reason(error.file, {error.source, error.target});
        break;
    }
    const Bytes source = error.source.empty() ? "(no panorama file)" : error.source;
    return {"Could not copy the panorama file\n" + source + "\nover\n" + error.target +
                "\n\nReason: " + why + ".",
            Bytes(caller == Caller::Tick ? errorTitle : updateFailedTitle)};
}

Bytes settingsFailed(std::string_view verb, const settings::Error& error)
{
    const Bytes why = error.io ? reason(*error.io, {error.file})
                               : "the value " + quoted(error.valueWithLineBreak) +
                                     " holds a line break, which would shift every line after it";
    return "Could not " + Bytes(verb) + " the settings file\n" + error.file + "\n\nReason: " + why +
           ".";
}

Bytes lineBreakInName(const Bytes& name)
{
    return "The file name\n" + name +
           "\nholds a line break, which no line of the settings file can keep. Please rename "
           "the file or choose another.";
}

Bytes nameNotRepresentable()
{
    return "The file name holds characters that the settings file cannot store in this "
           "system's code page. Please rename the file or choose another.";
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
    return "Comments and fault reports are welcome by e-mail at " + Bytes(email) + ".";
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

Bytes authorEmailLine()
{
    return "E-mail: " + Bytes(email);
}

Bytes homePageLine()
{
    return "Home page: " + Bytes(homePage);
}

Bytes latestVersionLine()
{
    return "You can get the latest version of Skyvane or download some custom panoramas to use "
           "at: " +
           Bytes(panoramaPage);
}

} // namespace skyvane::core::texts
