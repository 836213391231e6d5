#include "core/form1.h"

#include "core/interval.h"
#include "core/settings.h"

#include <algorithm>

namespace skyvane::core {

Form1::Form1(Window& window, System& system, Draw draw, Pick pick)
    : window(window), system(system), draw(std::move(draw)), pick(std::move(pick))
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
    // A target that a killed update left half rewritten is put right now rather than at the
    // first update, minutes later, while the browser may read it.
    if (reloadSettings() && !shown && !Sigpath.empty())
        system.settleFile(Sigpath);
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
    savedial.fileName.clear();
    savedial.fileNames.clear();
    savedial.many = true;
    const Choice choice = modal([&] { return window.showOpen(savedial); });
    savedial.many = false;
    if (choice == Choice::NotRepresentable) {
        tell(texts::nameNotRepresentable(), MessageStyle::OkOnly, Bytes(texts::errorTitle));
        return;
    }
    if (choice == Choice::Cancelled)
        return;
    Entries names = std::move(savedial.fileNames);
    savedial.fileNames.clear();
    if (names.empty() && !savedial.fileName.empty())
        names.push_back(savedial.fileName);
    Entries kept;
    for (Bytes& name : names)
        if (!name.empty() && storable(name))
            kept.push_back(std::move(name));
    insertInTurn(kept);
}

void Form1::insertInTurn(const Entries& names)
{
    for (const Bytes& name : names) {
        insertEntry(static_cast<std::size_t>(selection + 1), name);
        // Inserting after the selected entry leaves the selection index as it was, so the new
        // entry is the one just after it.
        selectEntry(selection + 1);
    }
}

bool Form1::takesDrop(const Bytes& name)
{
    return isBitmapName(name) || system.isFolder(name);
}

void Form1::dropOnList(const Entries& names, bool notRepresentable)
{
    Entries kept;
    Entries refused;
    for (const Bytes& name : names) {
        if (name.empty())
            continue;
        if (!takesDrop(name))
            refused.push_back(name);
        else if (storable(name))
            kept.push_back(name);
    }
    insertInTurn(kept);
    if (!refused.empty())
        tell(texts::dropRefused(refused), MessageStyle::OkOnly, Bytes(texts::errorTitle));
    if (notRepresentable)
        tell(texts::nameNotRepresentable(), MessageStyle::OkOnly, Bytes(texts::errorTitle));
}

void Form1::dropOnText1(const Entries& names, bool notRepresentable)
{
    if (notRepresentable) {
        tell(texts::nameNotRepresentable(), MessageStyle::OkOnly, Bytes(texts::errorTitle));
        return;
    }
    // The target is one file that the browser reads: a folder or a second file has no place
    // there.
    if (names.size() != 1 || !isBitmapName(names.front()) || system.isFolder(names.front())) {
        tell(texts::targetDropRefused(names), MessageStyle::OkOnly, Bytes(texts::errorTitle));
        return;
    }
    if (storable(names.front()))
        setText1(names.front());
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
    letGoOfFile();
    system.returnFreedMemory();
}

void Form1::letGoOfFile()
{
    fileOnDisk.reset();
    listOnFile = {};
}

bool Form1::readSettings()
{
    // A settings copy shows the list, and keeps the room the file was read into to save from
    // it: with a long list, faulting in that much fresh memory was a good part of Save and Exit.
    if (shown) {
        Result<settings::Contents, settings::Error> read =
            settings::load(system, settingsPath(), &fileRoom);
        if (!read)
            return readFailed(read.error());
        settings::Contents& contents = read.value();
        fileMark = contents.form.mark;
        system.valuesAreUtf8(contents.form.isUtf8());
        takeValues(contents.target, contents.interval);
        setEntries(std::move(contents.panoramas));
        return true;
    }
    // The hidden copy shows no list and needs one entry of it: building a list of 100,000
    // strings to take one was most of what an update cost. It walks the file, counting the
    // entries where an update follows, and keeps it open for the update to take the drawn one.
    letGoOfFile();
    Result<std::unique_ptr<FileReading>, settings::Error> opened =
        settings::open(system, settingsPath());
    if (!opened)
        return readFailed(opened.error());
    Result<settings::Outline, settings::Error> read =
        settings::outline(*opened.value(), settingsPath(), ticking, system.namesAreText());
    if (!read)
        return readFailed(read.error());
    fileOnDisk = std::move(opened.value());
    listOnFile = std::move(read.value());
    system.valuesAreUtf8(listOnFile.form.isUtf8());
    takeValues(listOnFile.target, listOnFile.interval);
    return true;
}

void Form1::takeValues(std::optional<Bytes>& target, std::optional<Bytes>& interval)
{
    if (target)
        Sigpath = std::move(*target);
    if (interval)
        setText3(std::move(*interval));
}

bool Form1::readFailed(const settings::Error& error)
{
    // A file that is there but could not be read holds settings this window never showed; one
    // that could not be made holds none.
    if (shown && !error.notCreated)
        unread = true;
    // The background copy has nobody to tell at start; its next due update reports it.
    if (shown || ticking)
        tell(texts::settingsFailed("read", error), MessageStyle::OkOnly, Bytes(texts::errorTitle));
    return false;
}

bool Form1::saveSettings()
{
    // Saving would put what the window shows, which is not what the file holds, in its place.
    if (unread) {
        tell(texts::unreadSettingsNotSaved(settingsPath()), MessageStyle::OkOnly,
             Bytes(texts::errorTitle));
        return false;
    }
    // The list is lent to the write, not copied: with a long list the copy alone would cost more
    // than the rest of Save and Exit.
    const Result<void, settings::Error> written =
        settings::write(system, settingsPath(), {Sigpath, Text3, List1, fileMark}, &fileRoom);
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
    if (choice == Choice::Cancelled || savedial.fileName.empty() || !storable(savedial.fileName))
        return std::nullopt;
    return savedial.fileName;
}

bool Form1::storable(const Bytes& name)
{
    if (!settings::holdsLineBreak(name))
        return true;
    tell(texts::lineBreakInName(name), MessageStyle::OkOnly, Bytes(texts::errorTitle));
    return false;
}

void Form1::panoramaUpdate(texts::Caller caller)
{
    if (Sigpath.empty()) {
        letGoOfFile(); // a message may wait for minutes, and nobody's save waits for it
        const texts::Message message = texts::emptyTarget(caller);
        tell(message.prompt, MessageStyle::OkOnly, message.title);
        return;
    }
    const std::ptrdiff_t index = pickIndex(shown ? List1.size() : listOnFile.panoramas, draw());
    std::optional<Bytes> drawn;
    if (index >= 0) {
        drawn = entryAt(static_cast<std::size_t>(index));
        if (!drawn)
            return; // the settings file could not be read again; the user has been told
    }
    if (const CopyStatus copied = copyEntry(drawn); !copied) {
        const texts::Message message = texts::copyFailed(caller, copied.error());
        tell(message.prompt, MessageStyle::OkOnly, message.title);
    }
}

std::optional<Bytes> Form1::entryAt(std::size_t index)
{
    if (shown)
        return List1[index];
    // The hidden copy takes the line from the file it has just walked, and lets go of the file
    // before the copy, however long that takes.
    if (!fileOnDisk)
        return Bytes();
    Result<Bytes, settings::Error> taken = settings::panoramaAt(*fileOnDisk, settingsPath(), index);
    letGoOfFile();
    if (!taken) {
        readFailed(taken.error());
        return std::nullopt;
    }
    return std::move(taken.value());
}

CopyStatus Form1::copyEntry(const std::optional<Bytes>& source)
{
    letGoOfFile();
    if (!source)
        return fail(CopyError{CopyError::Cause::EmptyList, {}, Sigpath, {}});
    if (source->empty())
        return fail(CopyError{CopyError::Cause::UnnamedSource, *source, Sigpath, {}});
    if (!system.isFolder(*source))
        return system.copyFile(*source, Sigpath);
    // A folder entry is looked at anew at every update, so that bitmaps put in it since join the
    // rotation.
    const Pick folderPick = pick ? pick : timeSeededPick();
    FileResult<std::optional<Bytes>> chosen = system.drawFromFolder(*source, folderPick);
    if (!chosen)
        return fail(CopyError{CopyError::Cause::Folder, *source, Sigpath, chosen.error()});
    if (!chosen.value())
        return fail(CopyError{CopyError::Cause::EmptyFolder, *source, Sigpath, {}});
    return system.copyFile(*chosen.value(), Sigpath);
}

Answer Form1::tell(const Bytes& prompt, MessageStyle style, const Bytes& title)
{
    ++messagesShown;
    return modal([&] { return window.messageBox(prompt, style, title); });
}

} // namespace skyvane::core
