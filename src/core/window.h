#pragma once

#include "core/bytes.h"

#include <cstddef>

namespace skyvane::core {

// Message box styles and answers keep the numeric codes of the run time the program was first
// written for (style 0: OK alone; 35: Yes, No and Cancel with a question mark; answers 1 OK,
// 2 Cancel, 6 Yes, 7 No).
enum class MessageStyle : int {
    OkOnly = 0,
    YesNoCancelQuestion = 35,
};

enum class Answer : int {
    Ok = 1,
    Cancel = 2,
    Yes = 6,
    No = 7,
};

// The state of the Open dialog savedial: what it shows, and the chosen file once it closes.
struct FileDialog {
    Bytes title;
    Bytes filterName;    // what the filter list shows: "Bitmaps (*.bmp)"
    Bytes filterPattern; // which names it offers: "*.bmp", whatever their case
    Bytes fileName;
    // Add's dialog takes any number of files, and offers a way to choose the folder it shows
    // (texts::chooseFolderButton) for a folder entry; on Chosen, fileNames holds each choice in
    // the order the dialog gives them.
    bool many = false;
    Entries fileNames;
};

// How an Open dialog ended. A name that the settings file's encoding cannot hold (an "Ω" where
// the file holds text in code page 1252) is not a choice the program can keep.
enum class Choice { Cancelled, Chosen, NotRepresentable };

// What the rules ask of the window system: the visible Form1 and its controls, its timer, the
// questions and dialogs that wait for a person, and the end of the program. A front-end shows
// what it is told and reports what the user does; it decides nothing.
class Window {
public:
    virtual ~Window() = default;

    // Form1 becomes visible, with its controls; the calls below fill them.
    virtual void makeVisible() = 0;
    // Timer1 ticks once a minute while enabled. It is off until the rules enable it: the load
    // step does so first thing, as the timer is drawn, and disables it again in a settings copy.
    // restartTimer starts a full minute from now.
    virtual void setTimerEnabled(bool enabled) = 0;
    virtual void restartTimer() = 0;

    // What the controls show. They are called whether or not Form1 is visible; a hidden window
    // need not keep anything.
    virtual void showText1(const Bytes& text) = 0;
    virtual void showText3(const Bytes& text) = 0;
    // The entries are Form1's own List1, which lives as long as Form1 and changes only just
    // before one of these calls tells of it: a front-end may show them without a copy.
    virtual void showEntries(const Entries& entries) = 0;
    virtual void insertEntry(std::size_t index, const Bytes& entry) = 0;
    virtual void removeEntry(std::size_t index) = 0;
    // -1 selects nothing.
    virtual void selectEntry(int index) = 0;

    // Modal; they belong to the visible Form1, and stand alone (without taking the keyboard
    // from whatever the user is typing into) while it is hidden.
    virtual Answer messageBox(const Bytes& prompt, MessageStyle style, const Bytes& title) = 0;
    // On Chosen, dialog.fileName holds the chosen file's full path, which need not exist yet
    // (and with many, fileNames every chosen path); otherwise they keep the values they had.
    virtual Choice showOpen(FileDialog& dialog) = 0;
    virtual void showHelp() = 0;
    virtual void showAbout() = 0;

    // Ends the program without close requests or other events.
    virtual void endNow() = 0;
};

} // namespace skyvane::core
