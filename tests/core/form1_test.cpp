#include "core/form1.h"
#include "core/settings.h"
#include "fake_window.h"
#include "memory_system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>

using namespace skyvane;
using core::Answer;
using core::Bytes;
using core::Choice;
using core::Entries;
using core::MessageStyle;
using core::settings::Values;

namespace {

enum class Role { Background, Settings };

// A Form1 of the given role with a fake window and its files in memory: the program folder
// /app, panoramas in /pictures, the target in /cache.
class Form1Rules : public ::testing::Test {
protected:
    test::MemorySystem system;
    test::FakeWindow window;
    std::unique_ptr<core::Form1> form;
    double r = 0.0; // what every draw gives
    // What every pick among a folder's bitmaps gives: 0 takes each bitmap as it comes, so the
    // last one met is chosen; bound - 1 keeps the first one.
    std::function<std::uint64_t(std::uint64_t)> pickAnswer = [](std::uint64_t) {
        return std::uint64_t{0};
    };
    const Bytes ini = "/app/skyvane.ini";
    const Bytes target = "/cache/fall_day1.bmp";

    void SetUp() override
    {
        for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
            system.files[picture(name)] = Bytes("picture ") + name;
    }

    static Bytes picture(const char* name) { return Bytes("/pictures/") + name; }

    core::Form1& create(Role role = Role::Background)
    {
        system.previous = role == Role::Settings;
        form = std::make_unique<core::Form1>(
            window, system, [this] { return r; },
            [this](std::uint64_t bound) { return pickAnswer(bound); });
        return *form;
    }
    // Writes the settings file (when given), then a fresh Form1 runs its load step.
    void start(Role role, std::optional<Bytes> settings = std::nullopt)
    {
        if (settings)
            system.files[ini] = *settings;
        create(role).load();
    }
    void start(Role role, const Values& values) { start(role, core::settings::serialise(values)); }
    void save(const Values& values) { system.files[ini] = core::settings::serialise(values); }
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            form->timer1Tick();
    }
    void clearMessages() { window.messages.clear(); }

    // The rules and what the window shows agree on the entries and the selection.
    void expectEntries(const Entries& entries, int selected) const
    {
        EXPECT_EQ(form->list1Entries(), entries);
        EXPECT_EQ(window.entries, entries);
        EXPECT_EQ(form->selectionIndex(), selected);
        EXPECT_EQ(window.selected, selected);
    }
    void add(const Bytes& entry)
    {
        window.dialogAnswers.push_back({Choice::Chosen, entry});
        form->addPanorama();
    }
};

// Load step and roles.

TEST_F(Form1Rules, DesignValuesBeforeTheLoadStep)
{
    const core::Form1& f = create();
    EXPECT_FALSE(f.visible());
    EXPECT_TRUE(f.timerEnabled());
    EXPECT_EQ(f.text1Value(), "fall_day1.bmp");
    EXPECT_EQ(f.text3Value(), "10");
    EXPECT_TRUE(f.list1Entries().empty());
    EXPECT_EQ(f.selectionIndex(), -1);
    EXPECT_EQ(f.tickcountValue(), 0);
    EXPECT_EQ(f.sigpathValue(), "");
    EXPECT_EQ(f.firstpathValue(), "");
}

TEST_F(Form1Rules, RoleFollowsThePreviousInstanceQuery)
{
    for (const Role role : {Role::Background, Role::Settings}) {
        SCOPED_TRACE(role == Role::Settings ? "settings copy" : "background copy");
        window = {};
        system.previousQueries = 0;
        start(role);
        const bool settingsCopy = role == Role::Settings;
        EXPECT_EQ(system.previousQueries, 1);
        EXPECT_EQ(form->visible(), settingsCopy);
        EXPECT_EQ(window.visible, settingsCopy);
        EXPECT_EQ(form->timerEnabled(), !settingsCopy);
        EXPECT_EQ(window.timerEnabled, !settingsCopy);
        EXPECT_EQ(form->tickcountValue(), 0);
        EXPECT_EQ(form->firstpathValue(), "/app/");
    }
}

// The background copy puts right at its start a target that a killed update left half
// rewritten; a settings copy leaves that to the updates, and an empty target names nothing.
TEST_F(Form1Rules, TheBackgroundCopySettlesItsTargetWhenItStarts)
{
    const struct {
        const char* name;
        Role role;
        Bytes settings;
        std::vector<Bytes> settled;
    } cases[] = {
        {"background copy", Role::Background, target + "\r\n10\r\n", {target}},
        {"settings copy", Role::Settings, target + "\r\n10\r\n", {}},
        {"no target", Role::Background, "\r\n10\r\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        system.settled.clear();
        start(c.role, c.settings);
        EXPECT_EQ(system.settled, c.settled);
    }
}

TEST_F(Form1Rules, FirstStartCreatesAnEmptyFileAndClearsTheDesignTarget)
{
    for (const Role role : {Role::Background, Role::Settings}) {
        SCOPED_TRACE(role == Role::Settings ? "settings copy" : "background copy");
        system.files.erase(ini);
        window = {};
        start(role);
        EXPECT_EQ(system.contentOf(ini), "");
        EXPECT_EQ(form->sigpathValue(), "");
        EXPECT_EQ(form->text1Value(), "");
        EXPECT_EQ(window.text1, "");
        EXPECT_EQ(form->text3Value(), "10");
        EXPECT_EQ(window.text3, "10");
        expectEntries({}, -1);
        EXPECT_TRUE(window.messages.empty());
    }
}

TEST_F(Form1Rules, SavedSettingsFillTheStateAndTheFirstEntryIsSelected)
{
    const Values saved{"/aw/fall_day1.bmp", "15", {"/p/a.bmp", "/p/b.bmp", "/p/c.bmp"}};
    for (const Role role : {Role::Background, Role::Settings}) {
        SCOPED_TRACE(role == Role::Settings ? "settings copy" : "background copy");
        window = {};
        start(role, saved);
        EXPECT_EQ(form->sigpathValue(), saved.target);
        EXPECT_EQ(form->text1Value(), saved.target);
        EXPECT_EQ(window.text1, saved.target);
        EXPECT_EQ(form->text3Value(), saved.interval);
        EXPECT_EQ(window.text3, saved.interval);
        // The background copy reads the list again at its next update.
        if (role == Role::Settings)
            expectEntries(saved.panoramas, 0);
        else
            expectEntries({}, -1);
    }
}

TEST_F(Form1Rules, UnreadableFileIsReportedInTheSettingsCopyOnly)
{
    const core::FileError folder{core::Problem::NotRegular, ini, 0, {}, core::Kind::Folder};
    system.createFailures.push_back(folder);
    start(Role::Background); // nobody to tell
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(form->text3Value(), "10");

    system.createFailures.push_back(folder);
    start(Role::Settings);
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0].title, "Skyvane error");
    EXPECT_NE(window.messages[0].prompt.find(ini), Bytes::npos);
    EXPECT_NE(window.messages[0].prompt.find("is a folder"), Bytes::npos);
    EXPECT_EQ(window.ends, 0);
}

// What the window shows after a failed read is not what the file holds: Save and Exit, and Yes
// to the save question, keep the file and the window, where a file that could not even be made
// is made by the save.
TEST_F(Form1Rules, ASettingsFileThatCouldNotBeReadIsNotSavedOver)
{
    const Bytes saved = "/cache/kept.bmp\r\n5\r\n/pictures/a.bmp\r\n";
    system.files[ini] = saved;
    system.readFailures.push_back({core::Problem::System, ini, EACCES, "Permission denied"});
    start(Role::Settings);
    ASSERT_EQ(window.messages.size(), 1u);
    clearMessages();
    form->saveAndExit();
    window.answers.push_back(Answer::Yes);
    EXPECT_FALSE(form->closeRequest());
    EXPECT_EQ(system.contentOf(ini), saved);
    EXPECT_EQ(window.ends, 0);
    ASSERT_EQ(window.messages.size(), 3u); // Save's refusal, the question, Yes's refusal
    EXPECT_NE(window.messages[0].prompt.find("could not be read when this window opened"),
              Bytes::npos);

    system.files.erase(ini);
    system.createFailures.push_back({core::Problem::System, ini, EROFS, "Read-only file system"});
    start(Role::Settings);
    clearMessages();
    form->saveAndExit();
    EXPECT_EQ(window.ends, 1) << "nothing was there to lose";
}

TEST_F(Form1Rules, HiddenWindowClosesWithoutAQuestion)
{
    start(Role::Background);
    EXPECT_TRUE(form->closeRequest());
    EXPECT_TRUE(form->sessionEnding(true));
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(window.ends, 1);
}

// The tick.

TEST_F(Form1Rules, DueTickReReadsTheFileAndCopiesTheDrawnEntry)
{
    start(Role::Background,
          Values{target, "3", {picture("a.bmp"), picture("b.bmp"), picture("c.bmp")}});
    r = 0.5;
    ticks(2);
    EXPECT_EQ(system.contentOf(target), "(none)");
    EXPECT_EQ(form->tickcountValue(), 2);
    const int readsBefore = system.reads;

    ticks(1);
    EXPECT_EQ(system.contentOf(target), "picture b.bmp");
    EXPECT_EQ(system.reads, readsBefore + 1);
    EXPECT_EQ(form->tickcountValue(), 0);
    EXPECT_TRUE(window.messages.empty());
}

TEST_F(Form1Rules, BackgroundCopyHoldsNoListBetweenTicks)
{
    Entries many;
    for (int i = 0; i < 1000; ++i)
        many.push_back(picture("b.bmp"));
    many.back() = picture("c.bmp");
    start(Role::Background, Values{target, "2", many});
    expectEntries({}, -1);
    EXPECT_EQ(form->text3Value(), "2") << "the interval counts the next ticks";
    EXPECT_EQ(system.memoryReturns, 1);

    ticks(1);
    EXPECT_EQ(form->tickcountValue(), 1);
    EXPECT_EQ(system.memoryReturns, 1) << "a tick that is not due lets go of nothing";

    r = std::nextafter(1.0, 0.0); // the last entry: only a whole re-read list has it
    ticks(1);
    EXPECT_EQ(system.contentOf(target), "picture c.bmp");
    expectEntries({}, -1);
    EXPECT_EQ(system.memoryReturns, 2);

    // A due tick that cannot read the file holds nothing either, and the next one reads again.
    system.files.erase(target);
    system.readFailures.push_back(test::MemorySystem::missing(ini));
    ticks(2);
    EXPECT_EQ(system.contentOf(target), "(none)");
    expectEntries({}, -1);
    ticks(2);
    EXPECT_EQ(system.contentOf(target), "picture c.bmp");
}

TEST_F(Form1Rules, SettingsCopyKeepsItsListAndReturnsNoMemory)
{
    start(Role::Settings, Values{target, "1", {picture("a.bmp"), picture("b.bmp")}});
    form->timer1Tick(); // its timer is off; a stray tick changes nothing it holds
    expectEntries({picture("a.bmp"), picture("b.bmp")}, 0);
    EXPECT_EQ(system.memoryReturns, 0);
}

TEST_F(Form1Rules, SettingsSavedBetweenUpdatesReachTheNextUpdate)
{
    start(Role::Background, Values{target, "2", {picture("a.bmp")}});
    ticks(2);
    EXPECT_EQ(system.contentOf(target), "picture a.bmp");

    // Another copy saves a new target, list and interval.
    const Bytes other = "/cache/other.bmp";
    save({other, "3", {picture("c.bmp")}});
    ticks(2); // the interval of the last read still rules this cycle
    EXPECT_EQ(system.contentOf(other), "picture c.bmp");
    EXPECT_EQ(form->text1Value(), other);
    EXPECT_EQ(form->sigpathValue(), other);
    EXPECT_EQ(form->text3Value(), "3");

    system.files.erase(other);
    ticks(2);
    EXPECT_EQ(system.contentOf(other), "(none)") << "the new interval of 3 rules from now on";
    ticks(1);
    EXPECT_EQ(system.contentOf(other), "picture c.bmp");
}

TEST_F(Form1Rules, EmptyTargetShowsTheTickMessageEveryInterval)
{
    start(Role::Background); // no settings file: interval "10", no target
    std::int16_t countDuringMessage = -1;
    int readingsDuringMessage = -1; // a message waits for minutes; a save must not wait for it
    window.whileModal = [&] {
        countDuringMessage = form->tickcountValue();
        readingsDuringMessage = system.openReadings;
    };
    ticks(9);
    EXPECT_TRUE(window.messages.empty());
    ticks(1);
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0].prompt,
              "Please specify a panorama file location in Skyvane configuration...");
    EXPECT_EQ(window.messages[0].title, "Skyvane error");
    EXPECT_EQ(window.messages[0].style, MessageStyle::OkOnly);
    EXPECT_EQ(countDuringMessage, 0);
    EXPECT_EQ(readingsDuringMessage, 0);
    ticks(10);
    EXPECT_EQ(window.messages.size(), 2u);
    EXPECT_TRUE(system.copies.empty());
}

TEST_F(Form1Rules, SavedTargetAfterAnEmptyStartIsUsedAtTheNextUpdate)
{
    start(Role::Background);
    ticks(10);
    ASSERT_EQ(window.messages.size(), 1u);
    save({target, "1", {picture("c.bmp")}});
    ticks(10); // "10" still rules until the next read
    EXPECT_EQ(system.contentOf(target), "picture c.bmp");
    EXPECT_EQ(window.messages.size(), 1u);
    system.files.erase(target);
    ticks(1);
    EXPECT_EQ(system.contentOf(target), "picture c.bmp");
}

TEST_F(Form1Rules, DrawAtEitherEndPicksTheFirstOrLastEntry)
{
    start(Role::Background,
          Values{target, "1", {picture("a.bmp"), picture("b.bmp"), picture("c.bmp")}});
    for (const auto& [draw, expected] :
         {std::pair{0.0, "picture a.bmp"}, std::pair{std::nextafter(1.0, 0.0), "picture c.bmp"},
          std::pair{1.0, "picture c.bmp"}}) {
        r = draw;
        ticks(1);
        EXPECT_EQ(system.contentOf(target), expected) << "r " << draw;
    }
}

// The background copy draws from the lines of the file it has just read, the settings window
// from its list; with the same file and the same draw both copy the same entry, whatever ends
// the file's lines. An empty entry drawn, or none to draw, is reported instead.
TEST_F(Form1Rules, BothRolesDrawTheSameEntryOfTheFile)
{
    const Bytes a = picture("a.bmp");
    const Bytes b = picture("b.bmp");
    const Bytes c = picture("c.bmp");
    const double below1 = std::nextafter(1.0, 0.0);
    const struct {
        const char* name;
        Bytes file;
        double r;
        std::optional<Bytes> copied; // none: a message instead
    } cases[] = {
        {"crlf, the last entry", target + "\r\n1\r\n" + a + "\r\n" + b + "\r\n", below1, b},
        {"crlf, the first entry", target + "\r\n1\r\n" + a + "\r\n" + b + "\r\n", 0.0, a},
        {"lf, the last line unterminated", target + "\n1\n" + a + "\n" + b + "\n" + c, below1, c},
        {"lone cr, the middle entry", target + "\r1\r" + a + "\r" + b + "\r" + c + "\r", 0.5, b},
        {"cr before crlf opens an empty entry", target + "\r\n1\r\n" + a + "\r\r\n" + c + "\r\n",
         0.5, std::nullopt},
        {"the entry after the empty one", target + "\r\n1\r\n" + a + "\r\r\n" + c + "\r\n", 0.7, c},
        {"a trailing empty line is an entry", target + "\r\n1\r\n" + a + "\r\n\r\n", below1,
         std::nullopt},
        {"before the trailing empty line", target + "\r\n1\r\n" + a + "\r\n\r\n", 0.49, a},
        {"two lines: no entry", target + "\r\n1\r\n", 0.5, std::nullopt},
    };
    // The background copy reads its file in pieces: whole, and a byte or two at a time.
    const struct {
        Role role;
        std::size_t pieceSize;
        const char* name;
    } readers[] = {{Role::Background, 0, ", due tick"},
                   {Role::Background, 1, ", due tick, a byte at a time"},
                   {Role::Background, 2, ", due tick, two bytes at a time"},
                   {Role::Settings, 0, ", Update Now"}};
    for (const auto& c : cases) {
        for (const auto& [role, pieceSize, reader] : readers) {
            SCOPED_TRACE(std::string(c.name) + reader);
            window = {};
            system.copies.clear();
            system.files.erase(target);
            system.pieceSize = pieceSize;
            start(role, c.file);
            r = c.r;
            if (role == Role::Settings)
                form->updateNow();
            else
                ticks(1);
            EXPECT_EQ(system.openReadings, 0) << "the settings file is left open";
            if (c.copied) {
                ASSERT_EQ(system.copies.size(), 1u);
                EXPECT_EQ(system.copies[0].source, *c.copied);
                EXPECT_EQ(system.copies[0].target, target);
                EXPECT_EQ(system.readingsAtCopy, 0) << "the settings file is held during the copy";
                EXPECT_TRUE(window.messages.empty());
            } else {
                EXPECT_TRUE(system.copies.empty());
                ASSERT_EQ(window.messages.size(), 1u);
                EXPECT_NE(window.messages[0].prompt.find(target), Bytes::npos);
            }
        }
    }
}

TEST_F(Form1Rules, FailedCopyIsReportedAndTriedAgainAtTheNextDueTick)
{
    system.files[target] = "old backdrop";
    start(Role::Background, Values{target, "1", {picture("missing.bmp")}});
    ticks(1);
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0].title, "Skyvane error");
    EXPECT_NE(window.messages[0].prompt.find(picture("missing.bmp")), Bytes::npos);
    EXPECT_NE(window.messages[0].prompt.find(target), Bytes::npos);
    EXPECT_NE(window.messages[0].prompt.find("No such file or directory"), Bytes::npos);
    EXPECT_EQ(system.contentOf(target), "old backdrop");
    ticks(1);
    EXPECT_EQ(window.messages.size(), 2u);
}

TEST_F(Form1Rules, AnEmptyListOrAnEmptyEntryIsReportedNotCopied)
{
    for (const Entries& entries : {Entries{}, Entries{""}}) {
        SCOPED_TRACE(entries.empty() ? "empty list" : "empty entry");
        clearMessages();
        start(Role::Background, Values{target, "1", entries});
        int readingsDuringMessage = -1;
        window.whileModal = [&] { readingsDuringMessage = system.openReadings; };
        ticks(1);
        EXPECT_EQ(readingsDuringMessage, 0) << "the settings file is held while the message waits";
        ASSERT_EQ(window.messages.size(), 1u);
        EXPECT_NE(window.messages[0].prompt.find(target), Bytes::npos);
        EXPECT_TRUE(system.copies.empty());
    }
}

TEST_F(Form1Rules, TicksDuringAMessageAreNotCountedAndTheIntervalRestartsAfterIt)
{
    start(Role::Background); // empty target: every tenth tick shows a message
    window.whileModal = [&] { ticks(25); };
    ticks(10);
    ASSERT_EQ(window.messages.size(), 1u) << "no tick ran inside the message";
    EXPECT_EQ(form->tickcountValue(), 0);
    EXPECT_EQ(window.timerRestarts, 1);
    window.whileModal = nullptr;
    ticks(1); // a tick without a message leaves the timer alone
    EXPECT_EQ(window.timerRestarts, 1);
}

// The settings window.

TEST_F(Form1Rules, AddInsertsAfterTheSelectionAndSelectsTheNewEntry)
{
    const struct {
        const char* name;
        int selectedBefore;
        test::FakeWindow::DialogAnswer answer;
        Entries entries;
        int selectedAfter;
    } cases[] = {
        {"first selected", 0, {Choice::Chosen, "/p/new.bmp"}, {"a", "/p/new.bmp", "b", "c"}, 1},
        {"last selected", 2, {Choice::Chosen, "/p/new.bmp"}, {"a", "b", "c", "/p/new.bmp"}, 3},
        {"same file again", 1, {Choice::Chosen, "b"}, {"a", "b", "b", "c"}, 2},
        {"dialog cancelled", 1, {Choice::Cancelled, {}}, {"a", "b", "c"}, 1},
        {"chosen but empty", 1, {Choice::Chosen, ""}, {"a", "b", "c"}, 1},
        {"a name the file cannot hold", 1, {Choice::NotRepresentable, "x"}, {"a", "b", "c"}, 1},
        {"a name with a line break", 1, {Choice::Chosen, "/p/two\nlines.bmp"}, {"a", "b", "c"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window = {};
        start(Role::Settings, Values{"t", "10", {"a", "b", "c"}});
        form->list1Select(c.selectedBefore);
        window.selected = c.selectedBefore;
        window.dialogAnswers.push_back(c.answer);
        form->addPanorama();
        expectEntries(c.entries, c.selectedAfter);
        ASSERT_EQ(window.dialogs.size(), 1u);
        EXPECT_EQ(window.dialogs[0].title, "Select a Panorama File");
        EXPECT_EQ(window.dialogs[0].filterName, "Bitmaps (*.bmp)");
        EXPECT_EQ(window.dialogs[0].filterPattern, "*.bmp");
        EXPECT_EQ(window.dialogs[0].fileName, "");
        const bool refused = c.answer.choice == Choice::NotRepresentable ||
                             c.answer.fileName.find('\n') != Bytes::npos;
        ASSERT_EQ(window.messages.size(), refused ? 1u : 0u);
        if (refused) {
            EXPECT_EQ(window.messages[0].title, "Skyvane error");
        }
    }
}

TEST_F(Form1Rules, AddToAnEmptyListPutsTheEntryFirstAndSelectsIt)
{
    start(Role::Settings, Bytes());
    add("/p/first.bmp");
    expectEntries({"/p/first.bmp"}, 0);
    add("/p/second.bmp");
    expectEntries({"/p/first.bmp", "/p/second.bmp"}, 1);
}

// Many files from one Add go in by the one-file rule applied in turn.
TEST_F(Form1Rules, AddOfManyFilesInsertsThemInTheDialogsOrderAndSelectsTheLast)
{
    const struct {
        const char* name;
        int selectedBefore; // -1: an empty list
        Entries chosen;
        Entries entries;
        int selectedAfter;
        std::size_t messages;
    } cases[] = {
        {"into an empty list",
         -1,
         {"/p/1.bmp", "/p/2.bmp", "/p/3.bmp"},
         {"/p/1.bmp", "/p/2.bmp", "/p/3.bmp"},
         2,
         0},
        {"after the first",
         0,
         {"/p/1.bmp", "/p/2.bmp"},
         {"a", "/p/1.bmp", "/p/2.bmp", "b", "c"},
         2,
         0},
        {"after the last",
         2,
         {"/p/1.bmp", "/p/2.bmp"},
         {"a", "b", "c", "/p/1.bmp", "/p/2.bmp"},
         4,
         0},
        {"one of them holds a line break",
         1,
         {"/p/1.bmp", "/p/x\ny.bmp", "/p/3.bmp"},
         {"a", "b", "/p/1.bmp", "/p/3.bmp", "c"},
         3,
         1},
        {"the same file twice", 0, {"b", "b"}, {"a", "b", "b", "b", "c"}, 2, 0},
        {"a folder from the dialog", 0, {"/pictures"}, {"a", "/pictures", "b", "c"}, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window = {};
        if (c.selectedBefore < 0) {
            start(Role::Settings, Bytes());
        } else {
            start(Role::Settings, Values{"t", "10", {"a", "b", "c"}});
            form->list1Select(c.selectedBefore);
        }
        window.dialogAnswers.push_back({Choice::Chosen, {}, c.chosen});
        form->addPanorama();
        expectEntries(c.entries, c.selectedAfter);
        ASSERT_EQ(window.dialogs.size(), 1u);
        EXPECT_TRUE(window.dialogs[0].many);
        EXPECT_TRUE(window.dialogs[0].fileNames.empty()) << "the dialog opens with no choice";
        EXPECT_EQ(window.dialogs[0].title, "Select a Panorama File");
        EXPECT_EQ(window.messages.size(), c.messages);
    }
    // The target's dialog still takes one file.
    window.dialogAnswers.push_back({Choice::Chosen, "/aw/fall_day1.bmp"});
    form->pickTarget();
    EXPECT_FALSE(window.dialogs.back().many);
}

// Drops from a file manager: bitmaps and folders join the list as Add's files do; anything else
// is named in one message and left out, whatever else the drop held.
TEST_F(Form1Rules, DropOnTheListTakesBitmapsAndFoldersAndNamesWhatItRefuses)
{
    system.folders["/pictures"] = {"a.bmp", "b.bmp", "c.bmp"};
    system.folders["/shots.bmp"] = {};
    const struct {
        const char* name;
        Entries dropped;
        bool notRepresentable;
        Entries entries;
        int selectedAfter;
        std::vector<Bytes> named; // in the one message; empty: no message
    } cases[] = {
        {"bitmaps in any case",
         {"/d/x.bmp", "/d/Y.BMP"},
         false,
         {"a", "/d/x.bmp", "/d/Y.BMP", "b"},
         2,
         {}},
        {"a folder", {"/pictures"}, false, {"a", "/pictures", "b"}, 1, {}},
        {"a folder named like a bitmap", {"/shots.bmp"}, false, {"a", "/shots.bmp", "b"}, 1, {}},
        {"a text file among bitmaps",
         {"/d/x.bmp", "/d/notes.txt", "/d/z.bmp"},
         false,
         {"a", "/d/x.bmp", "/d/z.bmp", "b"},
         2,
         {"/d/notes.txt"}},
        {"nothing it takes",
         {"/d/a.png", "/d/b.jpg"},
         false,
         {"a", "b"},
         0,
         {"/d/a.png", "/d/b.jpg"}},
        {"names the file cannot hold were left out",
         {"/d/x.bmp"},
         true,
         {"a", "/d/x.bmp", "b"},
         1,
         {"code page"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window = {};
        start(Role::Settings, Values{"t", "10", {"a", "b"}});
        form->dropOnList(c.dropped, c.notRepresentable);
        expectEntries(c.entries, c.selectedAfter);
        if (c.named.empty()) {
            EXPECT_TRUE(window.messages.empty());
            continue;
        }
        ASSERT_EQ(window.messages.size(), 1u);
        EXPECT_EQ(window.messages[0].title, "Skyvane error");
        for (const Bytes& name : c.named)
            EXPECT_NE(window.messages[0].prompt.find(name), Bytes::npos)
                << name << " in: " << window.messages[0].prompt;
        for (const Bytes& kept : c.entries) {
            if (kept.size() > 1) { // the entries taken are not named as refused
                EXPECT_EQ(window.messages[0].prompt.find(kept), Bytes::npos) << kept;
            }
        }
    }
}

TEST_F(Form1Rules, DropOnThePathBoxMakesOneBitmapTheTarget)
{
    system.folders["/pictures"] = {"a.bmp"};
    const struct {
        const char* name;
        Entries dropped;
        bool taken;
    } cases[] = {
        {"one bitmap", {"/aw/cache/Fall_Day1.BMP"}, true},
        {"two bitmaps", {"/d/x.bmp", "/d/y.bmp"}, false},
        {"a folder", {"/pictures"}, false},
        {"another kind of file", {"/d/notes.txt"}, false},
        {"a line break", {"/d/x\ny.bmp"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window = {};
        start(Role::Settings, Values{"/old.bmp", "10", {"a"}});
        form->dropOnText1(c.dropped);
        const Bytes expected = c.taken ? c.dropped.front() : Bytes("/old.bmp");
        EXPECT_EQ(form->sigpathValue(), expected);
        EXPECT_EQ(window.text1, expected);
        EXPECT_EQ(window.messages.size(), c.taken ? 0u : 1u);
        if (!c.taken && !window.messages.empty()) {
            EXPECT_NE(window.messages[0].prompt.find(c.dropped.back()), Bytes::npos);
        }
        expectEntries({"a"}, 0);
    }
}

// A folder entry stands for the bitmaps directly in it, looked at anew at each update.
TEST_F(Form1Rules, AFolderEntryCopiesOneOfItsBitmapsLookedAtAnewEachUpdate)
{
    system.folders["/pictures"] = {"notes.txt", "a.bmp", "sub.bmp", "b.BMP", "c.bmp"};
    system.folders["/pictures/sub.bmp"] = {"deep.bmp"};
    start(Role::Background, Values{target, "1", {"/pictures"}});
    pickAnswer = [](std::uint64_t) { return std::uint64_t{0}; };
    ticks(1);
    ASSERT_EQ(system.copies.size(), 1u);
    EXPECT_EQ(system.copies[0].source, "/pictures/c.bmp") << "the last bitmap met";
    pickAnswer = [](std::uint64_t bound) { return bound - 1; };
    ticks(1);
    ASSERT_EQ(system.copies.size(), 2u);
    EXPECT_EQ(system.copies[1].source, "/pictures/a.bmp") << "the first bitmap met";
    // A bitmap put in the folder since joins without the list being touched.
    system.files["/pictures/d.bmp"] = "picture d";
    system.folders["/pictures"].push_back("d.bmp");
    pickAnswer = [](std::uint64_t) { return std::uint64_t{0}; };
    ticks(1);
    ASSERT_EQ(system.copies.size(), 3u);
    EXPECT_EQ(system.copies[2].source, "/pictures/d.bmp");
    EXPECT_EQ(system.folderPasses, 3);
    EXPECT_TRUE(window.messages.empty());
}

TEST_F(Form1Rules, AFolderWithoutBitmapsOrUnreadableIsNamedAndTheRotationGoesOn)
{
    system.folders["/empty"] = {"notes.txt", "sub"};
    system.folders["/empty/sub"] = {"x.bmp"};
    system.folders["/locked"] = {"a.bmp"};
    const struct {
        const char* name;
        Role role;
        Bytes folder;
        std::optional<core::FileError> failure;
        Bytes reason;
        Bytes title;
    } cases[] = {
        {"no bitmap, due tick", Role::Background, "/empty", std::nullopt, "no bitmap",
         "Skyvane error"},
        {"no bitmap, Update Now", Role::Settings, "/empty", std::nullopt, "no bitmap",
         "Update failed..."},
        {"unreadable, due tick", Role::Background, "/locked",
         core::FileError{core::Problem::System, "/locked", EACCES, "Permission denied"},
         "Permission denied", "Skyvane error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window = {};
        system.copies.clear();
        system.files[target] = "old backdrop";
        start(c.role, Values{target, "1", {c.folder}});
        if (c.failure)
            system.folderFailures.push_back(*c.failure);
        if (c.role == Role::Settings)
            form->updateNow();
        else
            ticks(1);
        ASSERT_EQ(window.messages.size(), 1u);
        const Bytes& prompt = window.messages[0].prompt;
        EXPECT_EQ(window.messages[0].title, c.title);
        EXPECT_NE(prompt.find(c.folder), Bytes::npos) << prompt;
        EXPECT_NE(prompt.find(c.reason), Bytes::npos) << prompt;
        EXPECT_TRUE(system.copies.empty());
        EXPECT_EQ(system.contentOf(target), "old backdrop");
        if (c.role == Role::Background) {
            // The next update is drawn as ever: the folder now has a bitmap.
            system.folders[c.folder].push_back("new.bmp");
            system.files[c.folder + "/new.bmp"] = "new picture";
            ticks(1);
            EXPECT_EQ(system.contentOf(target), "new picture");
            system.folders[c.folder].pop_back();
        }
    }
}

TEST_F(Form1Rules, RemoveTakesOutTheSelectedEntryAndSelectsTheOneInItsPlace)
{
    const struct {
        const char* name;
        Entries before;
        int selected;
        Entries after;
        int selectedAfter;
    } cases[] = {
        {"a middle entry", {"a", "b", "c"}, 1, {"a", "c"}, 1},
        {"the last entry", {"a", "b", "c"}, 2, {"a", "b"}, 1},
        {"the only entry", {"a"}, 0, {}, -1},
        {"nothing selected in an empty list", {}, -1, {}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window = {};
        start(Role::Settings, Values{"t", "10", c.before});
        form->list1Select(c.selected);
        window.selected = c.selected;
        form->removePanorama();
        expectEntries(c.after, c.selectedAfter);
    }
}

// The run time the program was drawn for never let the user clear the selection of its list;
// with none, Add would insert at the top and Remove would do nothing.
TEST_F(Form1Rules, ASelectionOnceMadeCannotBeClearedByTheUser)
{
    start(Role::Settings, Values{"t", "10", {"a", "b"}});
    form->list1Select(1);
    window.selected = 1;
    window.selected = -1; // a click below the entries cleared it in the control
    form->list1Select(-1);
    EXPECT_EQ(form->selectionIndex(), 1);
    EXPECT_EQ(window.selected, 1) << "the control is told to show the selection again";
}

TEST_F(Form1Rules, PickTargetSetsText1AndSigpathUnlessCancelled)
{
    start(Role::Settings, Values{"/old.bmp", "10", {}});
    window.dialogAnswers.push_back({Choice::Cancelled, {}});
    form->pickTarget();
    EXPECT_EQ(form->text1Value(), "/old.bmp");
    EXPECT_EQ(window.text1, "/old.bmp");

    window.dialogAnswers.push_back({Choice::Chosen, "/aw/cache/fall_day1.bmp"});
    form->pickTarget();
    EXPECT_EQ(window.text1, "/aw/cache/fall_day1.bmp");
    EXPECT_EQ(form->sigpathValue(), "/aw/cache/fall_day1.bmp");

    form->text1Change("/typed/else.bmp");
    EXPECT_EQ(form->sigpathValue(), "/typed/else.bmp");
    EXPECT_EQ(form->text1Value(), "/typed/else.bmp");
}

TEST_F(Form1Rules, UpdateNowWithAnEmptyTargetSaysSoAndCopiesNothing)
{
    start(Role::Settings, Bytes());
    form->updateNow();
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0].prompt, "Please specify a textures folder...");
    EXPECT_EQ(window.messages[0].title, "No Signature file specified...");
    EXPECT_EQ(window.messages[0].style, MessageStyle::OkOnly);
    EXPECT_TRUE(system.copies.empty());
}

TEST_F(Form1Rules, UpdateNowUsesTheWindowAsItStandsWithoutReadingTheFile)
{
    system.files["/unsaved.bmp"] = "unsaved panorama";
    start(Role::Settings, Values{"/saved/target.bmp", "10", {"/saved/panorama.bmp"}});
    form->text1Change("/cache/typed.bmp");
    add("/unsaved.bmp");
    form->list1Select(1);
    const int reads = system.reads;
    r = 0.75; // the second entry
    form->updateNow();
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(system.contentOf("/cache/typed.bmp"), "unsaved panorama");
    EXPECT_EQ(form->tickcountValue(), 0);
    EXPECT_EQ(system.reads, reads);
    EXPECT_EQ(form->selectionIndex(), 1) << "the update leaves the selection alone";
}

TEST_F(Form1Rules, UpdateNowFailureIsReportedInTheButtonsVoice)
{
    start(Role::Settings, Values{"/cache/t.bmp", "10", {"/missing.bmp"}});
    form->updateNow();
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0].title, "Update failed...");
    EXPECT_NE(window.messages[0].prompt.find("/missing.bmp"), Bytes::npos);
    EXPECT_NE(window.messages[0].prompt.find("No such file or directory"), Bytes::npos);
}

TEST_F(Form1Rules, SaveAndExitWritesTheWindowAsTypedThenEnds)
{
    start(Role::Settings, Bytes());
    form->text1Change("/aw/fall_day1.bmp");
    form->text3Change("abc");
    add("/p/a.bmp");
    add("/p/b.bmp");
    form->saveAndExit();
    EXPECT_EQ(system.contentOf(ini), "/aw/fall_day1.bmp\r\nabc\r\n/p/a.bmp\r\n/p/b.bmp\r\n");
    EXPECT_EQ(window.ends, 1);
    EXPECT_TRUE(window.messages.empty());
}

// Bytes that no toolkit shows as they are (code page 1252, a lone 0xFF) come back byte for
// byte when the user did not edit them.
TEST_F(Form1Rules, ValuesTheUserDidNotEditAreSavedByteForByte)
{
    const Bytes saved = "C:\\Active Worlds\\J\xfcrgen\\fall_day1.bmp\r\n1\xff\r\n"
                        "/p/caf\xe9.bmp\r\n/p/\xff\x80.bmp\r\n";
    start(Role::Settings, saved);
    form->saveAndExit();
    EXPECT_EQ(system.contentOf(ini), saved);
}

// The files a Windows user's editors write: each is read without its byte-order mark, its
// values said to be UTF-8 where they are, and saved after an edit in the form it was read in.
TEST_F(Form1Rules, ASettingsFileIsSavedInTheFormItWasReadIn)
{
    const struct {
        const char* name;
        Bytes mark;
        Bytes target; // the first line, past any mark
        Bytes entry;
        bool utf8;
    } files[] = {
        {"ANSI (Windows-1252)", "", "C:\\J\xfcrgen\\fall_day1.bmp", "C:\\p\\caf\xe9.bmp", false},
        {"UTF-8", "", "C:\\J\xc3\xbcrgen\\fall_day1.bmp", "C:\\p\\caf\xc3\xa9.bmp", true},
        {"UTF-8 with a mark", "\xef\xbb\xbf", "C:\\J\xc3\xbcrgen\\fall_day1.bmp",
         "C:\\p\\\xe2\x82\xac.bmp", true},
        {"ASCII", "", "C:\\aw\\fall_day1.bmp", "C:\\p\\a.bmp", false},
        {"ASCII with a mark", "\xef\xbb\xbf", "C:\\aw\\fall_day1.bmp", "C:\\p\\a.bmp", true},
        {"a mark alone", "\xef\xbb\xbf", "", "", true},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        system.utf8Told.clear();
        const Bytes lines = core::settings::serialise({file.target, "5", {file.entry}});
        start(Role::Settings, file.mark + (file.target.empty() ? Bytes() : lines));
        EXPECT_EQ(form->sigpathValue(), file.target);
        EXPECT_EQ(window.text1, file.target);
        EXPECT_EQ(system.utf8Told, std::vector<bool>{file.utf8});
        form->text3Change("7");
        form->saveAndExit();
        const Bytes edited = core::settings::serialise(
            {file.target, "7", file.entry.empty() ? Entries{} : Entries{file.entry}});
        EXPECT_EQ(system.contentOf(ini), file.mark + edited);
    }
}

// Where names are bytes (Linux), a file is not looked through for UTF-8: its values are the
// names as they are. The mark is still no part of the target.
TEST_F(Form1Rules, WhereNamesAreBytesOnlyTheMarkTellsUtf8)
{
    system.textNames = false;
    const Bytes lines = core::settings::serialise({"/aw/J\xc3\xbcrgen.bmp", "5", {"/p/a.bmp"}});
    for (const Role role : {Role::Settings, Role::Background}) {
        for (const bool marked : {false, true}) {
            system.utf8Told.clear();
            start(role, (marked ? Bytes(core::settings::utf8Mark) : Bytes()) + lines);
            EXPECT_EQ(form->sigpathValue(), "/aw/J\xc3\xbcrgen.bmp");
            EXPECT_EQ(system.utf8Told, std::vector<bool>{marked});
        }
    }
}

// The background copy walks the file rather than reading it whole: the mark is no part of the
// target it copies over, and the walk that counts the list tells how the values are written.
TEST_F(Form1Rules, TheBackgroundCopyTakesTheTargetWithoutTheMark)
{
    for (const bool marked : {true, false}) {
        SCOPED_TRACE(marked ? "with a mark" : "without");
        system.utf8Told.clear();
        system.files.erase(target);
        system.pieceSize = 1; // the mark comes a byte a read
        start(Role::Background, (marked ? Bytes(core::settings::utf8Mark) : Bytes()) +
                                    core::settings::serialise({target, "1", {picture("a.bmp")}}));
        EXPECT_EQ(form->sigpathValue(), target);
        ticks(1);
        EXPECT_EQ(system.contentOf(target), "picture a.bmp");
        ASSERT_FALSE(system.utf8Told.empty());
        EXPECT_EQ(system.utf8Told.back(), marked);
    }
}

TEST_F(Form1Rules, CancelEndsWithoutSavingOrAsking)
{
    const Bytes saved = core::settings::serialise({"t", "10", {"a"}});
    start(Role::Settings, saved);
    form->text3Change("99");
    form->cancel();
    EXPECT_EQ(window.ends, 1);
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(system.contentOf(ini), saved);
}

TEST_F(Form1Rules, CloseRequestAsksWhetherToSave)
{
    const Bytes saved = core::settings::serialise({"t", "10", {"a"}});
    const struct {
        const char* name;
        Answer answer;
        bool closes;
        int ends;
        Bytes file;
    } cases[] = {
        {"Cancel keeps the window", Answer::Cancel, false, 0, saved},
        {"No ends without saving", Answer::No, true, 1, saved},
        {"Yes saves and ends", Answer::Yes, true, 1, core::settings::serialise({"t", "25", {"a"}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window = {};
        start(Role::Settings, saved);
        form->text3Change("25");
        window.answers.push_back(c.answer);
        EXPECT_EQ(form->closeRequest(), c.closes);
        ASSERT_EQ(window.messages.size(), 1u);
        EXPECT_EQ(window.messages[0].prompt, "Do you want to save changes?");
        EXPECT_EQ(window.messages[0].title, "Exit");
        EXPECT_EQ(window.messages[0].style, MessageStyle::YesNoCancelQuestion);
        EXPECT_EQ(window.ends, c.ends);
        EXPECT_EQ(system.contentOf(ini), c.file);
        EXPECT_EQ(form->text3Value(), "25");
        EXPECT_EQ(form->list1Entries(), Entries{"a"});
    }
}

TEST_F(Form1Rules, QuestionIsAskedEvenWhenNothingChanged)
{
    start(Role::Settings, Values{"t", "10", {}});
    window.answers.push_back(Answer::Cancel);
    EXPECT_FALSE(form->closeRequest());
    EXPECT_EQ(window.messages.size(), 1u);
}

// A close request that arrives while a question or a dialog of the window is open (some
// compositors send one) waits for it, as the window's clicks do: no second question on top.
TEST_F(Form1Rules, ACloseRequestWhileADialogIsOpenIsNotTaken)
{
    start(Role::Settings, Values{"", "10", {}});
    std::vector<bool> answers;
    window.whileModal = [&] { answers.push_back(form->closeRequest()); };
    form->about();
    form->help();
    window.dialogAnswers.push_back({Choice::Cancelled, {}});
    form->addPanorama();
    form->updateNow(); // its message: the target is empty
    EXPECT_EQ(answers, (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(window.abouts, 1);
    EXPECT_EQ(window.helps, 1);
    EXPECT_EQ(window.ends, 0);
    for (const auto& message : window.messages)
        EXPECT_NE(message.title, "Exit") << "the save question came up inside another window";
}

TEST_F(Form1Rules, LoggingOutAsksTheSettingsCopyWhereTheSessionLetsIt)
{
    const Bytes saved = core::settings::serialise({"t", "10", {}});
    const struct {
        const char* name;
        bool mayAsk;
        std::optional<Answer> answer;
        bool sessionEnds;
        int ends;
    } cases[] = {
        {"no question allowed", false, std::nullopt, true, 0},
        {"Cancel refuses the logout", true, Answer::Cancel, false, 0},
        {"No ends the copy", true, Answer::No, true, 1},
        {"Yes saves and ends", true, Answer::Yes, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window = {};
        start(Role::Settings, saved);
        form->text3Change("5");
        if (c.answer)
            window.answers.push_back(*c.answer);
        EXPECT_EQ(form->sessionEnding(c.mayAsk), c.sessionEnds);
        EXPECT_EQ(window.messages.size(), c.answer ? 1u : 0u);
        EXPECT_EQ(window.ends, c.ends);
        EXPECT_EQ(system.contentOf(ini) == saved, c.answer != Answer::Yes);
    }
}

TEST_F(Form1Rules, AFailedSaveKeepsTheWindowAndEveryEditAndRefusesTheClose)
{
    const Bytes saved = core::settings::serialise({"t", "10", {}});
    start(Role::Settings, saved);
    form->text1Change("/a/longer/target.bmp");
    add("/p/a.bmp");
    const core::FileError full{core::Problem::System, ini, EFBIG, "File too large"};
    system.writeFailures = {full, full, full};
    form->saveAndExit();
    window.answers.push_back(Answer::Yes);
    EXPECT_FALSE(form->closeRequest());
    window.answers.push_back(Answer::Yes);
    EXPECT_FALSE(form->sessionEnding(true));

    ASSERT_EQ(window.messages.size(), 5u); // the failure, then the question and the failure twice
    for (const std::size_t i : {0u, 2u, 4u}) {
        EXPECT_EQ(window.messages[i].title, "Skyvane error");
        EXPECT_NE(window.messages[i].prompt.find(ini), Bytes::npos);
        EXPECT_NE(window.messages[i].prompt.find("File too large"), Bytes::npos);
    }
    EXPECT_EQ(window.ends, 0);
    EXPECT_EQ(form->text1Value(), "/a/longer/target.bmp");
    EXPECT_EQ(form->list1Entries(), Entries{"/p/a.bmp"});
    EXPECT_EQ(system.contentOf(ini), saved);

    form->saveAndExit(); // the cause is gone: saving again works
    EXPECT_EQ(window.ends, 1);
}

// A character the settings file's encoding cannot hold is kept out of the box by the front-end;
// the rules tell why, as a modal step of the window.
TEST_F(Form1Rules, ATypedCharacterTheFileCannotHoldIsExplained)
{
    start(Role::Settings, Values{"t", "10", {}});
    bool closeTaken = true;
    window.whileModal = [&] { closeTaken = form->closeRequest(); };
    form->typedNotRepresentable();
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0].title, "Skyvane error");
    EXPECT_EQ(window.messages[0].prompt, core::texts::typedNotRepresentable);
    EXPECT_FALSE(closeTaken);
    EXPECT_EQ(form->text1Value(), "t");
}

TEST_F(Form1Rules, HelpAndAboutOpenTheirWindowsAndChangeNothing)
{
    start(Role::Settings, Values{"t", "10", {"a"}});
    form->help();
    form->about();
    EXPECT_EQ(window.helps, 1);
    EXPECT_EQ(window.abouts, 1);
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(form->list1Entries(), Entries{"a"});
}

} // namespace
