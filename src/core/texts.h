#pragma once

#include "core/file_error.h"
#include "core/settings.h"
#include "core/system.h"

#include <initializer_list>
#include <string_view>
#include <vector>

// Every word the program says that is not drawn on a window: titles and prompts of its
// messages, the reasons it gives for a failure, and the credits, notices and addresses of the
// About and Help windows that are ours to choose. Values are ASCII, or bytes of the local
// 8-bit encoding where they name a file.
namespace skyvane::core::texts {

// Titles.
inline constexpr std::string_view errorTitle = "Skyvane error";
inline constexpr std::string_view updateFailedTitle = "Update failed...";
inline constexpr std::string_view noTargetTitle = "No Signature file specified...";
inline constexpr std::string_view exitTitle = "Exit";

// Prompts.
inline constexpr std::string_view saveQuestion = "Do you want to save changes?";
// Why a settings copy holds off a logout, as the desktop's logout dialog lists it.
inline constexpr std::string_view logoutInhibitReason =
    "The settings window is still open; changes not saved yet would be lost.";

// A name as a message shows it: whole up to longestShown bytes, else its first and last
// shownEachEnd bytes with "..." between. A runaway line of the settings file (megabytes of it)
// then takes no time to lay out; the settings and the files keep the whole name.
inline constexpr std::size_t longestShown = 600;
inline constexpr std::size_t shownEachEnd = 250;
Bytes shortened(const Bytes& name);

// Who asked for an update; it chooses only the words of the messages.
enum class Caller { Tick, Button };

struct Message {
    Bytes prompt;
    Bytes title;
};

// The message of an update that finds no target.
Message emptyTarget(Caller caller);
// The message of an update whose copy failed.
Message copyFailed(Caller caller, const CopyError& error);
// "read" or "save" failed for the settings file; a file that could not be made is said to be so,
// whatever the verb.
Bytes settingsFailed(std::string_view verb, const settings::Error& error);
// Save refused over a settings file that the window could not read when it opened.
Bytes unreadSettingsNotSaved(const Bytes& file);
// A name chosen in the file dialog that no line of the settings file could hold.
Bytes lineBreakInName(const Bytes& name);
// A name chosen in the file dialog that the settings file's encoding cannot hold.
Bytes nameNotRepresentable();
// Dropped on the list, names that are neither bitmaps nor folders: they were not added.
Bytes dropRefused(const Entries& names);
// Dropped on the path box, anything but one bitmap: the target is left as it was.
Bytes targetDropRefused(const Entries& names);

// The way into a folder entry that Add's dialog offers beside its files: the folder it shows.
inline constexpr std::string_view chooseFolderButton = "Add this &folder";

// What the settings window says when a change typed into a text box holds characters that the
// settings file's encoding cannot store; the change is not taken.
inline constexpr std::string_view typedNotRepresentable =
    "The text holds characters that the settings file cannot store in this system's code "
    "page, so that change was not taken.";
// What the system shows beside Skyvane while logging off waits for the save question.
inline constexpr std::string_view sessionEndReason = "Skyvane is asking whether to save changes.";

// Why a file operation failed, in words a user can act on; a path the message names already
// is not named again.
// The names are looked at, not copied: a name may be megabytes long.
Bytes reason(const FileError& error, std::initializer_list<std::string_view> named = {});

// Credits and addresses. The project has one public place, its repository page, where fault
// reports go as issues and releases are published; Help, About, the package's Homepage and its
// AppStream metainfo all name it (tests/install/package.sh holds them to it).
inline constexpr std::string_view projectPage = "https://github.com/skyvane/skyvane";
inline constexpr std::string_view faultReportPage = "https://github.com/skyvane/skyvane/issues";
inline constexpr std::string_view activeWorldsSite = "www.activeworlds.com";
inline constexpr std::string_view worldServer = "objects.example.org";

Bytes authorCredit();
Bytes passingOnNotice();
Bytes commentsInvitation();
Bytes trademarkNotice();
Bytes cacheFolderParagraph();
Bytes downloadParagraph();
Bytes faultReportLine();
Bytes homePageLine();
Bytes latestVersionLine();

// The captions drawn on the windows, by the names of the windows and controls that show them.
namespace captions {
inline constexpr std::string_view Form1 = "Skyvane v1.0";
inline constexpr std::string_view Label2 = "Panorama Files:";
inline constexpr std::string_view Command6 = "&Update Now";
inline constexpr std::string_view Command7 = "A&bout...";
inline constexpr std::string_view Command8 = "&Help...";
inline constexpr std::string_view Command5 = "&Add";
inline constexpr std::string_view Command4 = "&Remove";
inline constexpr std::string_view Label4 = "Path of panorama file (usually fall_day1.bmp):";
inline constexpr std::string_view Command1 = "...";
inline constexpr std::string_view Label3 = "Time interval (mins):";
inline constexpr std::string_view Command2 = "&Save and Exit";
inline constexpr std::string_view Command3 = "&Cancel";
inline constexpr std::string_view Form2 = "About Inkvane";
inline constexpr std::string_view Form2Command1 = "&OK";
inline constexpr std::string_view Form3 = "Help";
inline constexpr std::string_view Form3Command1 = "&Thanks";
} // namespace captions

// The words drawn on the Help window: the captions of its tabs, and the labels of each tab from
// top to bottom.
inline constexpr std::string_view helpTabCaptions[] = {"Welcome", "How to...",
                                                       "How to continued..."};
std::vector<Bytes> helpLabels(std::size_t tab);

// The words drawn on the About window that are not ours to choose.
inline constexpr std::string_view aboutTitle = "Skyvane";
inline constexpr std::string_view aboutVersion = "Version 1.0";
inline constexpr std::string_view aboutGreeting = "Have fun in Alpha World!";

} // namespace skyvane::core::texts
