#include "core/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skyvane::core {
namespace {

TEST(CommandLine, TheFirstDecisiveWordAnswers)
{
    using commandLine::reply;
    struct Case {
        std::vector<std::string_view> words;
        // "usage", "version", an unknown option's line, or "" where the program is to run.
        std::string expected;
        int status;
    };
    const std::vector<Case> cases = {
        {{}, "", 0},
        {{"--help"}, "usage", 0},
        {{"-h"}, "usage", 0},
        {{"--version"}, "version", 0},
        {{"--version", "--help"}, "version", 0},
        {{"--foo"}, "skyvane: unknown option '--foo'\n", 2},
        {{"--foo", "--help"}, "skyvane: unknown option '--foo'\n", 2},
        {{"--help", "--foo"}, "usage", 0},
        // Qt's own options, and what follows them, are the toolkit's.
        {{"-platform", "offscreen", "-style", "fusion"}, "", 0},
        {{"--"}, "", 0},
        {{"plain"}, "", 0},
        {{"-help"}, "", 0},
    };
    for (const Case& c : cases) {
        std::string words;
        for (const std::string_view word : c.words)
            words += std::string(word) + " ";
        const std::optional<commandLine::Reply> got = reply(c.words);
        if (c.expected.empty()) {
            EXPECT_FALSE(got) << words << "answered " << got->text;
            continue;
        }
        ASSERT_TRUE(got) << words;
        EXPECT_EQ(got->status, c.status) << words;
        if (c.expected == "usage")
            EXPECT_EQ(got->text, commandLine::usage()) << words;
        else if (c.expected == "version")
            EXPECT_EQ(got->text, commandLine::version()) << words;
        else
            EXPECT_EQ(got->text.substr(0, got->text.find('\n') + 1), c.expected) << words;
    }
}

TEST(CommandLine, AnUnknownOptionPointsToTheUsage)
{
    const Bytes text = commandLine::unknownOption("--foo");
    EXPECT_NE(text.find("skyvane --help"), Bytes::npos) << text;
    EXPECT_EQ(text.back(), '\n');
}

TEST(CommandLine, TheUsageNamesEveryOptionThatAnswers)
{
    const Bytes usage = commandLine::usage();
    for (const char* option : {"-h", "--help", "--version"})
        EXPECT_NE(usage.find(option), Bytes::npos) << option << " is not in " << usage;
}

TEST(CommandLine, WindowsHelpIsAskedForAsWindowsCommandsAreAsked)
{
    const struct {
        std::vector<std::string_view> words;
        bool help;
    } cases[] = {
        {{"/?"}, true},     {{"-h"}, true},         {{"--help"}, true},
        {{"--HELP"}, true}, {{"-H"}, true},         {{"/settings", "/?"}, true},
        {{}, false},        {{"/settings"}, false}, {{"/S"}, false},
        {{"--foo"}, false}, {{"/??"}, false},       {{"x/?"}, false},
    };
    for (const auto& c : cases) {
        std::string words;
        for (const std::string_view word : c.words)
            words += std::string(word) + " ";
        EXPECT_EQ(commandLine::asksForHelpOnWindows(c.words), c.help) << words;
    }
    EXPECT_NE(commandLine::windowsUsage().find("/?"), Bytes::npos);
}

} // namespace
} // namespace skyvane::core
