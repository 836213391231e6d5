#include "core/texts.h"

#include <gtest/gtest.h>

#include <cerrno>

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

} // namespace
