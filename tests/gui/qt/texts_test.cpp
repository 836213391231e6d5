/*
 * Checks the messages that windows::texts builds for an empty target, a failed copy and a failed
 * settings save. Each test fills in an error value by hand and compares the returned strings, so
 * no real disk fault is needed. The caller, Tick or Button, selects the title, while a copy
 * failure's prompt must give the same reason to both.
 */
#include "qt_print.h"
#include "ui/texts.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace skyvane;
using rotation::Caller;

namespace {

TEST(Texts, EmptyTargetMessagesSpeakInTheCallersVoice)
{
    EXPECT_EQ(windows::texts::emptyTarget(Caller::Tick).prompt,
              "Please specify a panorama file location in Skyvane configuration...");
    EXPECT_EQ(windows::texts::emptyTarget(Caller::Tick).title, "Skyvane error");
    EXPECT_EQ(windows::texts::emptyTarget(Caller::Button).prompt,
              "Please specify a textures folder...");
    EXPECT_EQ(windows::texts::emptyTarget(Caller::Button).title, "No Signature file specified...");
}

TEST(Texts, ACopyFailureNamesSourceTargetAndTheTrueCause)
{
    using Cause = rotation::CopyError::Cause;
    using files::Kind;
    using files::Problem;
    const QString source = "/p/a.bmp";
    const QString target = "/aw/fall_day1.bmp";
    // The reason leaves out a system error's path when it is the target itself, as in "full disk",
    // but quotes a different one: "/aw" is named when the target is "/aw/fall_day1.bmp".
    const struct {
        const char* name;
        rotation::CopyError error;
        QString reason;
    } cases[] = {
        {"full disk",
         {Cause::Target, source, target, {Problem::System, target, ENOSPC}},
         "No space left on device"},
        {"FIFO",
         {Cause::Source, source, target, {Problem::NotRegular, source, 0, Kind::Fifo}},
         "\"/p/a.bmp\" is a FIFO (named pipe), not a regular file"},
        {"file as a folder",
         {Cause::Target, source, "/t.bmp/", {Problem::NotAFolder, "/t.bmp", 0, Kind::Regular}},
         "\"/t.bmp\" is not a folder"},
        {"folder refuses new files",
         {Cause::Target, source, target, {Problem::System, "/aw", EACCES}},
         "\"/aw\": Permission denied"},
        {"busy",
         {Cause::Target, source, target, {Problem::Busy, target}},
         "another copy of Skyvane is replacing it right now"},
        {"empty list", {Cause::EmptyList, {}, target, {}}, "the list of panorama files is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Caller caller : {Caller::Tick, Caller::Button}) {
            const windows::texts::Message m = windows::texts::copyFailed(caller, c.error);
            EXPECT_TRUE(m.prompt.contains(c.error.target)) << m.prompt.toStdString();
            // The "empty list" row has no source, and a search for an empty string succeeds in any
            // prompt, so it would prove nothing.
            if (!c.error.source.isEmpty()) {
                EXPECT_TRUE(m.prompt.contains(c.error.source));
            }
            // The label and the closing full stop pin both ends of the reason: a path put before
            // "No space left on device" would fail here.
            EXPECT_TRUE(m.prompt.contains("Reason: " + c.reason + ".")) << m.prompt.toStdString();
            EXPECT_EQ(m.title, caller == Caller::Tick ? "Skyvane error" : "Update failed...");
        }
    }
}

TEST(Texts, ASettingsFailureNamesTheFileAndTheValueWithALineBreak)
{
    const settings::Error full{
        "/app/skyvane.ini", files::Error{files::Problem::System, "/app/skyvane.ini", ENOSPC}, {}};
    EXPECT_EQ(windows::texts::settingsFailed("save", full),
              "Could not save the settings file\n/app/skyvane.ini\n\nReason: No space left on "
              "device.");
    // With no file error, the reason comes from the value, whose line break is expected in the
    // message unescaped.
    const settings::Error lineBreak{"/app/skyvane.ini", std::nullopt, "1\n0"};
    EXPECT_TRUE(
        windows::texts::settingsFailed("save", lineBreak).contains("\"1\n0\" holds a line break"));
}

} // namespace
