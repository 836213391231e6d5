#include "core/texts.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>

using namespace skyvane::core;
using texts::Caller;

namespace {

TEST(Texts, EmptyTargetMessagesSpeakInTheCallersVoice)
{
    EXPECT_EQ(texts::emptyTarget(Caller::Tick).prompt,
              "Please specify a panorama file location in Skyvane configuration...");
    EXPECT_EQ(texts::emptyTarget(Caller::Tick).title, "Skyvane error");
    EXPECT_EQ(texts::emptyTarget(Caller::Button).prompt, "Please specify a textures folder...");
    EXPECT_EQ(texts::emptyTarget(Caller::Button).title, "No Signature file specified...");
}

TEST(Texts, ACopyFailureNamesSourceTargetAndTheTrueCause)
{
    using Cause = CopyError::Cause;
    const Bytes source = "/p/a.bmp";
    const Bytes target = "/aw/fall_day1.bmp";
    const struct {
        const char* name;
        CopyError error;
        Bytes reason;
    } cases[] = {
        {"full disk",
         {Cause::Target,
          source,
          target,
          {Problem::System, target, ENOSPC, "No space left on device"}},
         "No space left on device"},
        {"FIFO",
         {Cause::Source, source, target, {Problem::NotRegular, source, 0, {}, Kind::Fifo}},
         "\"/p/a.bmp\" is a FIFO (named pipe), not a regular file"},
        {"file as a folder",
         {Cause::Target, source, "/t.bmp/", {Problem::NotAFolder, "/t.bmp", 0, {}, Kind::Regular}},
         "\"/t.bmp\" is not a folder"},
        {"folder refuses new files",
         {Cause::Target, source, target, {Problem::System, "/aw", EACCES, "Permission denied"}},
         "\"/aw\": Permission denied"},
        {"no words from the system",
         {Cause::Target, source, target, {Problem::System, target, 1392, {}}},
         "system error 1392"},
        {"busy",
         {Cause::Target, source, target, {Problem::Busy, target, 0, {}}},
         "another copy of Skyvane is replacing it right now"},
        {"link of another user in a shared folder",
         {Cause::Target,
          source,
          "/tmp/t.bmp",
          {Problem::ForeignLink, "/tmp/t.bmp", EACCES, "Permission denied"}},
         "\"/tmp/t.bmp\" is a symbolic link of another user in a shared folder, which is not "
         "followed"},
        {"panorama changed while copied",
         {Cause::Source, source, target, {Problem::Changed, source, 0, {}}},
         "\"/p/a.bmp\" changed while it was copied"},
        {"empty list", {Cause::EmptyList, {}, target, {}}, "the list of panorama files is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Caller caller : {Caller::Tick, Caller::Button}) {
            const texts::Message m = texts::copyFailed(caller, c.error);
            EXPECT_NE(m.prompt.find(c.error.target), Bytes::npos) << m.prompt;
            if (!c.error.source.empty()) {
                EXPECT_NE(m.prompt.find(c.error.source), Bytes::npos) << m.prompt;
            }
            EXPECT_NE(m.prompt.find("Reason: " + c.reason + "."), Bytes::npos) << m.prompt;
            EXPECT_EQ(m.title, caller == Caller::Tick ? "Skyvane error" : "Update failed...");
        }
    }
}

TEST(Texts, ASettingsFailureNamesTheFileAndTheValueWithALineBreak)
{
    const settings::Error full{
        "/app/skyvane.ini",
        FileError{Problem::System, "/app/skyvane.ini", ENOSPC, "No space left on device"},
        {}};
    EXPECT_EQ(texts::settingsFailed("save", full),
              "Could not save the settings file\n/app/skyvane.ini\n\nReason: No space left on "
              "device.");
    const settings::Error lineBreak{"/app/skyvane.ini", std::nullopt, "1\n0"};
    EXPECT_NE(texts::settingsFailed("save", lineBreak).find("\"1\n0\" holds a line break"),
              Bytes::npos);
}

// What failed is what the message says: a file that could not be made was not "read".
TEST(Texts, ASettingsFailureSaysWhichStepFailed)
{
    const settings::Error notMade{
        "/ro/skyvane.ini",
        FileError{Problem::System, "/ro/skyvane.ini", EROFS, "Read-only file system"},
        {},
        true};
    EXPECT_EQ(texts::settingsFailed("read", notMade),
              "Could not create the settings file\n/ro/skyvane.ini\n\nReason: Read-only file "
              "system.");
    FileError huge{Problem::TooLarge, "/app/skyvane.ini", 0, {}};
    huge.size = std::int64_t{1} << 40;
    EXPECT_EQ(texts::settingsFailed("read", {"/app/skyvane.ini", huge, {}}),
              "Could not read the settings file\n/app/skyvane.ini\n\nReason: "
              "\"/app/skyvane.ini\" is too large to read: 1099511627776 bytes, more than the 1 "
              "GiB that Skyvane reads.");
}

// A file that only a rewrite in place can replace, with nowhere on a disk to protect the
// rewrite: the message says so, rather than that the file was saved or why the system refused.
TEST(Texts, ASaveThatCannotBeProtectedSaysSo)
{
    const FileError unprotected{Problem::Unprotected, "/ro/skyvane.ini", 0, {}};
    EXPECT_EQ(texts::settingsFailed("save", {"/ro/skyvane.ini", unprotected, {}}),
              "Could not save the settings file\n/ro/skyvane.ini\n\nReason: \"/ro/skyvane.ini\" "
              "must be rewritten in place, and there is no folder on a disk where Skyvane can "
              "keep it safe meanwhile: its own folder takes no new files or keeps every name, "
              "and the home folder is missing or in memory. It was left as it was.");
}

// A name of megabytes (a runaway line of the settings file) is shown by its two ends, in every
// message that names it, and the rest of the message stays whole.
TEST(Texts, LongNamesAreShownByTheirEnds)
{
    using Cause = CopyError::Cause;
    const Bytes longName = "/start" + Bytes(8 << 20, 'x') + "end.bmp";
    const Bytes head = longName.substr(0, texts::shownEachEnd);
    const Bytes tail = longName.substr(longName.size() - texts::shownEachEnd);
    const Bytes shown = head + "..." + tail;
    const Bytes ini = "/app/skyvane.ini";
    const struct {
        const char* name;
        Bytes message;
        Bytes whole; // what the message says besides the name
    } cases[] = {
        {"panorama that cannot be read",
         texts::copyFailed(Caller::Tick,
                           {Cause::Source,
                            longName,
                            "/t.bmp",
                            {Problem::System, longName, ENAMETOOLONG, "File name too long"}})
             .prompt,
         "Could not copy the panorama file\n" + shown +
             "\nover\n/t.bmp\n\nReason: File name too long."},
        {"target that is a FIFO",
         texts::copyFailed(Caller::Button, {Cause::Target,
                                            "/p.bmp",
                                            longName,
                                            {Problem::NotRegular, longName, 0, {}, Kind::Fifo}})
             .prompt,
         "Could not copy the panorama file\n/p.bmp\nover\n" + shown + "\n\nReason: \"" + shown +
             "\" is a FIFO (named pipe), not a regular file."},
        {"settings file of a long name",
         texts::settingsFailed("save", {longName, FileError{Problem::Busy, longName, 0, {}}, {}}),
         "Could not save the settings file\n" + shown +
             "\n\nReason: another copy of Skyvane is replacing it right now."},
        {"value with a line break", texts::settingsFailed("save", {ini, std::nullopt, longName}),
         "Could not save the settings file\n" + ini + "\n\nReason: the value \"" + shown +
             "\" holds a line break, which would shift every line after it."},
        {"chosen name with a line break", texts::lineBreakInName(longName),
         "The file name\n" + shown +
             "\nholds a line break, which no line of the settings file can keep. Please rename "
             "the file or choose another."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.message, c.whole);
    }
    // Names up to the limit are shown whole.
    const Bytes fits(texts::longestShown, 'n');
    EXPECT_EQ(texts::shortened(fits), fits);
    EXPECT_EQ(texts::shortened(fits + "n").size(), 2 * texts::shownEachEnd + 3);
}

// A cut never falls inside a character of UTF-8.
TEST(Texts, ALongNameIsNeverCutInsideACharacter)
{
    for (const Bytes& character :
         {Bytes("\xc3\xa9"), Bytes("\xe2\x82\xac"), Bytes("\xf0\x9f\x8c\x85")}) {
        for (std::size_t offset = 0; offset < 4; ++offset) {
            Bytes name(offset, 'a');
            while (name.size() < 4 * texts::longestShown)
                name += character;
            const Bytes shown = texts::shortened(name);
            const std::size_t dots = shown.find("...");
            ASSERT_NE(dots, Bytes::npos);
            const Bytes head = shown.substr(0, dots);
            const Bytes tail = shown.substr(dots + 3);
            EXPECT_EQ(name.substr(0, head.size()), head);
            EXPECT_EQ(name.substr(name.size() - tail.size()), tail);
            // The head ends after a whole character, and the tail starts with one.
            EXPECT_EQ((head.size() - offset) % character.size(), 0u) << offset;
            EXPECT_EQ(tail.size() % character.size(), 0u) << offset;
        }
    }
}

} // namespace
