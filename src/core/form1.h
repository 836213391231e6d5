#pragma once

#include "core/draw.h"
#include "core/settings.h"
#include "core/system.h"
#include "core/texts.h"
#include "core/window.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace skyvane::core {

// The main window's state and rules, in both roles. In the background copy Form1 stays hidden
// and its timer drives the rotation; in a settings copy it is shown, its timer is off, and the
// user's events arrive through the handlers below. Each handler runs to its end; whatever it
// needs of a person or of the system goes through the Window and the System.
class Form1 {
public:
    // pick chooses among a folder's bitmaps; without one, each folder pass seeds its own from
    // the time.
    Form1(Window& window, System& system, Draw draw = timeSeededDraw, Pick pick = {});

    // The load step: decides the role of this copy and loads the saved settings.
    void load();

    // Events of Form1 and its controls.
    void timer1Tick();
    void text1Change(Bytes text); // the user changed Text1
    void text3Change(Bytes text); // the user changed Text3
    void list1Select(int index);  // the user selected an entry of List1; -1: none
    // The user typed into Text1 or Text3 a character that the settings file's encoding cannot
    // hold, and the front-end kept it out of the box: the user is told why.
    void typedNotRepresentable();
    void pickTarget();     // Command1, "..."
    void addPanorama();    // Command5, "&Add"
    void removePanorama(); // Command4, "&Remove"
    // Files and folders dropped from a file manager, in the order it gives them, on List1 or
    // on Text1. notRepresentable: the front-end left out names that the settings file's
    // encoding cannot hold.
    void dropOnList(const Entries& names, bool notRepresentable = false);
    void dropOnText1(const Entries& names, bool notRepresentable = false);
    void updateNow();   // Command6, "&Update Now"
    void saveAndExit(); // Command2, "&Save and Exit"
    void cancel();      // Command3, "&Cancel"
    void about();       // Command7, "A&bout..."
    void help();        // Command8, "&Help..."
    // A close request (close box, system menu, Alt+F4); false refuses it.
    [[nodiscard]] bool closeRequest();
    // The session is ending (logging off, shutting down). mayAsk: the session manager lets the
    // program ask the user. False refuses the end of the session.
    [[nodiscard]] bool sessionEnding(bool mayAsk);

    const Bytes& firstpathValue() const { return firstpath; }
    const Bytes& sigpathValue() const { return Sigpath; }
    const Bytes& text1Value() const { return Text1; }
    const Bytes& text3Value() const { return Text3; }
    const Entries& list1Entries() const { return List1; }
    // The selected entry's index, or -1 when none is selected.
    int selectionIndex() const { return selection; }
    std::int16_t tickcountValue() const { return tickcount; }
    bool visible() const { return shown; }
    bool timerEnabled() const { return timer1Enabled; }

private:
    // Text1's change rule: Sigpath follows its text.
    void setText1(Bytes text);
    void setText3(Bytes text);
    void setEntries(Entries entries);
    void insertEntry(std::size_t index, Bytes entry);
    void removeEntry(std::size_t index);
    void selectEntry(int index);

    Bytes settingsPath() const;
    // Reads the settings, selects the first entry and shows Sigpath in Text1, as the load step
    // and a due tick do; false when the file could not be read.
    bool reloadSettings();
    // The background copy reads the settings again before every update, so between ticks it
    // keeps only what the next tick needs: the interval and tickcount, not the file.
    void dropWhatTheTickRereads();
    bool readSettings();
    void takeValues(std::optional<Bytes>& target, std::optional<Bytes>& interval);
    bool readFailed(const settings::Error& error);
    // The hidden copy closes the settings file it walked, which it holds open only from its
    // reading to the taking of the drawn entry.
    void letGoOfFile();
    bool saveSettings();
    // Writes the settings and ends at once; false, with the window kept, when the save fails.
    bool saveAndEnd();
    // The save question; false when the answer keeps the window.
    bool askToSave();
    // Clears savedial and shows it: the chosen name, or nothing when the dialog was cancelled
    // or the name cannot be stored.
    std::optional<Bytes> askForFile();
    // A name that no line of the settings file can hold is refused with a word to the user.
    bool storable(const Bytes& name);
    // Each name in turn by Add's rule: after the selected entry, the next after the one before,
    // the last one selected.
    void insertInTurn(const Entries& names);
    // What a drop may put in the list: bitmaps and folders.
    bool takesDrop(const Bytes& name);
    void panoramaUpdate(texts::Caller caller);
    // The entry at index, from the list or from the file; nothing when the file could not be
    // read again, which the user has been told.
    std::optional<Bytes> entryAt(std::size_t index);
    // Copies the drawn entry over Sigpath; nothing drawn means an empty list.
    [[nodiscard]] CopyStatus copyEntry(const std::optional<Bytes>& source);
    Answer tell(const Bytes& prompt, MessageStyle style, const Bytes& title);

    // Runs a modal step of the window; while one is open, a close request is not taken.
    template <typename Step> auto modal(Step step)
    {
        ++modalDepth;
        struct Leave {
            int& depth;
            ~Leave() { --depth; }
        } leave{modalDepth};
        return step();
    }

    Window& window;
    System& system;
    Draw draw;
    Pick pick;

    Bytes firstpath;
    Bytes Sigpath;
    Bytes Text1 = "fall_day1.bmp";
    Bytes Text3 = "10";
    Entries List1;
    // The settings copy's room for the settings file's bytes: it reads into it and saves from
    // it.
    Bytes fileRoom;
    // The hidden copy holds no list: List1 stays empty, and an update draws from the lines of
    // the settings file, which it walks (listOnFile) and holds open until it has taken the
    // drawn one.
    std::unique_ptr<FileReading> fileOnDisk;
    settings::Outline listOnFile;
    int selection = -1;
    std::int16_t tickcount = 0;
    bool shown = false;
    bool timer1Enabled = true;
    FileDialog savedial{"Select a Panorama File", "Bitmaps (*.bmp)", "*.bmp", {}, false, {}};

    bool ticking = false;
    bool fileMark = false; // the file read began with a byte-order mark, which a save keeps
    bool unread = false;   // the settings copy could not read the file it would save over
    int messagesShown = 0;
    int modalDepth = 0;
};

} // namespace skyvane::core
