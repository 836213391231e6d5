#include "core/form1.h"

#include "core/interval.h"
#include "core/settings.h"

#include <algorithm>

namespace skyvane::core {

Form1::Form1(Window& window, System& system, Draw draw)
    : window(window), system(system), draw(std::move(draw))
{
}

void Form1::load()
{
    window.setTimerEnabled(timer1Enabled);
    firstpath = system.programFolder() + system.separator();
    if (system.previousInstance()) {
        shown = true;
        window.makeVisible();
        window.showText1(Text1);
        window.showText3(Text3);
        window.showEntries(List1);
        timer1Enabled = false;
        window.setTimerEnabled(false);
    }
    tickcount = 0;
    reloadSettings();
    dropWhatTheTickRereads();
}

void Form1::timer1Tick()
{
    // A message box of the tick runs a nested event loop in which further ticks arrive.
    if (ticking)
        return;
    ticking = true;
    const int messagesBefore = messagesShown;
    if (countTick(tickcount, Text3)) {
        if (reloadSettings())
            panoramaUpdate(texts::Caller::Tick);
        dropWhatTheTickRereads();
    }
    // Ticks that fell while a message waited for a person were not counted; the next interval
    // starts now that it is closed.
    if (messagesShown != messagesBefore)
        window.restartTimer();
    ticking = false;
}

void Form1::text1Change(Bytes text)
{
    Text1 = std::move(text);
    Sigpath = Text1;
}

void Form1::text3Change(Bytes text)
{
    Text3 = std::move(text);
}

void Form1::list1Select(int index)
{
    // Once an entry is selected, one stays selected, as in the list box the program was drawn
    // for: a click below the entries or a Ctrl+click on the selected one would otherwise leave
    // Add inserting at the top and Remove doing nothing.
    if (index < 0 && selection >= 0 && !List1.empty()) {
        window.selectEntry(selection);
        return;
    }
    selection = index >= 0 && static_cast<std::size_t>(index) < List1.size() ? index : -1;
}

void Form1::typedNotRepresentable()
{
    tell(Bytes(texts::typedNotRepresentable), MessageStyle::OkOnly, Bytes(texts::errorTitle));
}

void Form1::pickTarget()
{
    if (std::optional<Bytes> name = askForFile())
        setText1(std::move(*name));
}

void Form1::addPanorama()
{
    std::optional<Bytes> name = askForFile();
    if (!name)
        return;
    insertEntry(static_cast<std::size_t>(selection + 1), std::move(*name));
    // Inserting after the selected entry leaves the selection index as it was, so the new entry
    // is the one just after it.
    selectEntry(selection + 1);
}

void Form1::removePanorama()
{
    // One entry at most is selected, so the selected entry is the one at the selection index.
    if (selection >= 0)
        removeEntry(static_cast<std::size_t>(selection));
}

void Form1::updateNow()
{
    panoramaUpdate(texts::Caller::Button);
}

void Form1::saveAndExit()
{
    saveAndEnd();
}

void Form1::cancel()
{
    window.endNow();
}

// Help and About block the settings window while they are open, as its questions do.
void Form1::about()
{
    modal([&] { window.showAbout(); });
}

void Form1::help()
{
    modal([&] { window.showHelp(); });
}

bool Form1::closeRequest()
{
    // The background copy's way out: logging off or shutting down closes its hidden window.
    if (!shown) {
        window.endNow();
        return true;
    }
    // A question or dialog of this window is open and blocks it; the close waits for it, as
    // clicks do.
    if (modalDepth > 0)
        return false;
    return askToSave();
}

bool Form1::sessionEnding(bool mayAsk)
{
    // The background copy has nothing to save, and a settings copy that may not ask ends with
    // the session.
    if (!shown || !mayAsk)
        return true;
    return askToSave();
}

bool Form1::askToSave()
{
    switch (tell(Bytes(texts::saveQuestion), MessageStyle::YesNoCancelQuestion,
                 Bytes(texts::exitTitle))) {
    case Answer::Yes:
        // A save that fails keeps the window and its edits, and refuses the close.
        return saveAndEnd();
    case Answer::No:
        window.endNow();
        return true;
    case Answer::Ok:
    case Answer::Cancel:
        break;
    }
    return false;
}

bool Form1::saveAndEnd()
{
    if (!saveSettings())
        return false;
    window.endNow();
    return true;
}

void Form1::setText1(Bytes text)
{
    Text1 = std::move(text);
    Sigpath = Text1;
    window.showText1(Text1);
}

void Form1::setText3(Bytes text)
{
    Text3 = std::move(text);
    window.showText3(Text3);
}

void Form1::setEntries(Entries entries)
{
    List1 = std::move(entries);
    selection = -1;
    window.showEntries(List1);
}

void Form1::insertEntry(std::size_t index, Bytes entry)
{
    List1.insert(List1.begin() + static_cast<std::ptrdiff_t>(index), std::move(entry));
    if (selection >= static_cast<int>(index))
        ++selection; // the selected entry stays selected
    window.insertEntry(index, List1[index]);
}

void Form1::removeEntry(std::size_t index)
{
    List1.erase(List1.begin() + static_cast<std::ptrdiff_t>(index));
    window.removeEntry(index);
    // The entry that takes the removed one's place is selected (the new last one when the last
    // went), so that Remove can be clicked again; an empty list has no selection.
    const int at = static_cast<int>(index);
    if (selection == at)
        selection = List1.empty() ? -1 : std::min(at, static_cast<int>(List1.size()) - 1);
    else if (selection > at)
        --selection;
    window.selectEntry(selection);
}

void Form1::selectEntry(int index)
{
    selection = index;
    window.selectEntry(index);
}

Bytes Form1::settingsPath() const
{
    return settings::pathIn(system.settingsFolder() + system.separator());
}

bool Form1::reloadSettings()
{
    const bool read = readSettings();
    if (!List1.empty())
        selectEntry(0);
    setText1(Sigpath);
    return read;
}

void Form1::dropWhatTheTickRereads()
{
    // A settings copy shows its list and edits it.
    if (shown)
        return;
    setEntries({});
    system.returnFreedMemory();
}

bool Form1::readSettings()
{
    // A settings copy keeps the room the file was read into and saves from it: with a long
    // list, faulting in that much fresh memory was a good part of Save and Exit.
    Result<settings::Contents, settings::Error> read =
        settings::load(system, settingsPath(), shown ? &fileRoom : nullptr);
    if (!read) {
        // The background copy has nobody to tell at start; its next due update reports it.
        if (shown || ticking)
            tell(texts::settingsFailed("read", read.error()), MessageStyle::OkOnly,
                 Bytes(texts::errorTitle));
        return false;
    }
    settings::Contents& contents = read.value();
    if (contents.target)
        Sigpath = std::move(*contents.target);
    if (contents.interval)
        setText3(std::move(*contents.interval));
    setEntries(std::move(contents.panoramas));
    return true;
}

bool Form1::saveSettings()
{
    // The list is lent to the write, not copied: with a long list the copy alone would cost more
    // than the rest of Save and Exit.
    const Result<void, settings::Error> written =
        settings::write(system, settingsPath(), {Sigpath, Text3, List1}, &fileRoom);
    if (written)
        return true;
    tell(texts::settingsFailed("save", written.error()), MessageStyle::OkOnly,
         Bytes(texts::errorTitle));
    return false;
}

std::optional<Bytes> Form1::askForFile()
{
    savedial.fileName.clear();
    const Choice choice = modal([&] { return window.showOpen(savedial); });
    if (choice == Choice::NotRepresentable) {
        tell(texts::nameNotRepresentable(), MessageStyle::OkOnly, Bytes(texts::errorTitle));
        return std::nullopt;
    }
    if (choice == Choice::Cancelled || savedial.fileName.empty())
        return std::nullopt;
    if (settings::holdsLineBreak(savedial.fileName)) {
        tell(texts::lineBreakInName(savedial.fileName), MessageStyle::OkOnly,
             Bytes(texts::errorTitle));
        return std::nullopt;
    }
    return savedial.fileName;
}

void Form1::panoramaUpdate(texts::Caller caller)
{
    if (Sigpath.empty()) {
        const texts::Message message = texts::emptyTarget(caller);
        tell(message.prompt, MessageStyle::OkOnly, message.title);
        return;
    }
    if (const CopyStatus copied = copyDrawnEntry(); !copied) {
        const texts::Message message = texts::copyFailed(caller, copied.error());
        tell(message.prompt, MessageStyle::OkOnly, message.title);
    }
}

CopyStatus Form1::copyDrawnEntry()
{
    const std::ptrdiff_t index = pickIndex(List1.size(), draw());
    if (index < 0)
        return fail(CopyError{CopyError::Cause::EmptyList, {}, Sigpath, {}});
    const Bytes& source = List1[static_cast<std::size_t>(index)];
    if (source.empty())
        return fail(CopyError{CopyError::Cause::UnnamedSource, source, Sigpath, {}});
    return system.copyFile(source, Sigpath);
}

Answer Form1::tell(const Bytes& prompt, MessageStyle style, const Bytes& title)
{
    ++messagesShown;
    return modal([&] { return window.messageBox(prompt, style, title); });
}

} // namespace skyvane::core
