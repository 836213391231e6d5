#include "core/settings.h"
#include "memory_system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <string_view>

using namespace skyvane::core;
using settings::Contents;
using settings::Values;
using skyvane::test::MemorySystem;
using namespace std::string_literals;

namespace {

struct ParseCase {
    const char* name;
    Bytes bytes;
    std::optional<Bytes> target;
    std::optional<Bytes> interval;
    Entries panoramas;
    friend void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }
};

class Parse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(Parse, FillsWhatTheFileReaches)
{
    const ParseCase& c = GetParam();
    const Contents contents = settings::parse(c.bytes);
    EXPECT_EQ(contents.target, c.target);
    EXPECT_EQ(contents.interval, c.interval);
    EXPECT_EQ(contents.panoramas, c.panoramas);
}

// The background copy builds no list: it walks the file in pieces, counts the lines and takes
// one of them, and must find the very lines the settings window's list holds, wherever the
// pieces are cut (a CR LF cut in two among them).
TEST_P(Parse, AWalkInPiecesFindsTheSameLines)
{
    const ParseCase& c = GetParam();
    std::vector<std::optional<Bytes>> lines{c.target, c.interval};
    for (const Bytes& entry : c.panoramas)
        lines.emplace_back(entry);
    const std::size_t count = c.interval ? 2 + c.panoramas.size() : c.target ? 1 : 0;
    EXPECT_EQ(settings::countLines(c.bytes), count);
    for (const std::size_t pieceSize :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5}, c.bytes.size() + 1}) {
        SCOPED_TRACE("pieces of " + std::to_string(pieceSize));
        // Every line kept, then each line alone, from a walk that may stop as soon as it has it.
        const auto walk = [&](std::size_t first, std::size_t last, bool toTheEnd) {
            settings::LineWalk walked(first, last);
            for (std::size_t at = 0; at < c.bytes.size() && (toTheEnd || !walked.keptWhole());
                 at += pieceSize)
                walked.feed(std::string_view(c.bytes).substr(at, pieceSize));
            return walked;
        };
        const settings::LineWalk whole = walk(0, lines.size(), true);
        EXPECT_EQ(whole.lines(), count);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(whole.kept(i), lines[i]) << "line " << i;
            EXPECT_EQ(walk(i, i + 1, false).kept(i), lines[i]) << "line " << i << " alone";
        }
        EXPECT_EQ(walk(0, 0, true).lines(), count) << "counted only";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, Parse,
    ::testing::Values(
        ParseCase{"empty", "", std::nullopt, std::nullopt, {}},
        ParseCase{
            "one_line", "C:\\aw\\fall_day1.bmp\r\n", "C:\\aw\\fall_day1.bmp", std::nullopt, {}},
        ParseCase{"two_lines", "/aw/fall_day1.bmp\r\n10\r\n", "/aw/fall_day1.bmp", "10", {}},
        ParseCase{"three_entries",
                  "t.bmp\r\n5\r\na.bmp\r\nb.bmp\r\nc.bmp\r\n",
                  "t.bmp",
                  "5",
                  {"a.bmp", "b.bmp", "c.bmp"}},
        ParseCase{"trailing_empty_line", "t\r\n5\r\na\r\n\r\n", "t", "5", {"a", ""}},
        ParseCase{"last_line_without_crlf", "t\r\n5\r\na\r\nb", "t", "5", {"a", "b"}},
        ParseCase{"lone_lf", "t\n5\na\nb\n", "t", "5", {"a", "b"}},
        ParseCase{"lone_cr", "t\r5\ra\r", "t", "5", {"a"}},
        ParseCase{"cr_before_crlf_ends_two_lines", "t\r\r\nx\r\n", "t", "", {"x"}},
        ParseCase{"lf_before_cr_ends_two_lines", "t\n\r5\n\ra\n\r", "t", "", {"5", "", "a", ""}},
        ParseCase{"empty_entries_only", "t\r\n5\r\n\r\n\r\n", "t", "5", {"", ""}},
        ParseCase{
            "mixed_ends_last_unterminated", "t\r\n5\na\rb\r\n\nc", "t", "5", {"a", "b", "", "c"}},
        ParseCase{"empty_target_line", "\r\n10\r\n", "", "10", {}},
        ParseCase{"values_kept_untrimmed", " t \r\n 10\r\n a \r\n", " t ", " 10", {" a "}},
        // Bytes that are not UTF-8 (code page 1252, a lone 0xFF, a NUL) are kept as they are.
        ParseCase{"bytes_of_any_encoding",
                  "C:\\j\xfcrgen\\fall_day1.bmp\r\n1\xff\r\n/p/\x80\x81\x00.bmp\r\n"s,
                  "C:\\j\xfcrgen\\fall_day1.bmp",
                  "1\xff",
                  {"/p/\x80\x81\x00.bmp"s}},
        ParseCase{"utf8_path",
                  "/home/s\xc3\xb8ren/sky.bmp\r\n1\r\n",
                  "/home/s\xc3\xb8ren/sky.bmp",
                  "1",
                  {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct SerialiseCase {
    const char* name;
    Values values;
    Bytes bytes;
    friend void PrintTo(const SerialiseCase& c, std::ostream* os) { *os << c.name; }
};

class Serialise : public ::testing::TestWithParam<SerialiseCase> {};

TEST_P(Serialise, EndsEveryLineWithCrLf)
{
    EXPECT_EQ(settings::serialise(GetParam().values), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Values, Serialise,
    ::testing::Values(
        SerialiseCase{"empty_list_gives_two_lines", {"t.bmp", "10", {}}, "t.bmp\r\n10\r\n"},
        SerialiseCase{"empty_target_gives_bare_crlf", {"", "10", {"a"}}, "\r\n10\r\na\r\n"},
        SerialiseCase{"interval_as_typed", {"t", "abc", {"a", "b"}}, "t\r\nabc\r\na\r\nb\r\n"},
        SerialiseCase{"bytes_as_they_are", {"\xe9", "\xff", {"\x80"}}, "\xe9\r\n\xff\r\n\x80\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsRoundTrip, GivesBackTargetIntervalAndEntriesInOrder)
{
    const Values values{"/home/j\xc3\xbcrgen/aw cache/fall_day1.bmp\xe9",
                        " 7",
                        {"b.bmp", "", "a b.bmp", "b.bmp", "\xff"}};
    const Contents back = settings::parse(settings::serialise(values));
    EXPECT_EQ(back.target, values.target);
    EXPECT_EQ(back.interval, values.interval);
    EXPECT_EQ(back.panoramas, values.panoramas);
}

class SettingsStore : public ::testing::Test {
protected:
    MemorySystem system;
    const Bytes path = "/app/skyvane.ini";
};

TEST_F(SettingsStore, LoadCreatesAMissingFileAndReadsAnExistingOne)
{
    Result<Contents, settings::Error> first = settings::load(system, path);
    ASSERT_TRUE(first.ok());
    EXPECT_FALSE(first.value().target);
    EXPECT_EQ(system.contentOf(path), "");

    system.files[path] = "t\r\n5\r\na\r\n";
    Result<Contents, settings::Error> second = settings::load(system, path);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second.value().panoramas, Entries{"a"});
}

TEST_F(SettingsStore, FailuresNameTheFileAndWhatTheSystemSaid)
{
    const FileError folder{Problem::NotRegular, path, 0, {}, Kind::Folder};
    system.createFailures.push_back(folder);
    Result<Contents, settings::Error> created = settings::load(system, path);
    ASSERT_FALSE(created.ok());
    EXPECT_EQ(created.error().file, path);
    ASSERT_TRUE(created.error().io);
    EXPECT_EQ(created.error().io->kind, Kind::Folder);

    system.readFailures.push_back({Problem::System, path, EACCES, "Permission denied"});
    Result<Contents, settings::Error> read = settings::load(system, path);
    ASSERT_FALSE(read.ok());
    ASSERT_TRUE(read.error().io);
    EXPECT_EQ(read.error().io->code, EACCES);

    system.writeFailures.push_back({Problem::System, path, ENOSPC, "No space left on device"});
    const Result<void, settings::Error> written = settings::write(system, path, {"t", "10", {}});
    ASSERT_FALSE(written.ok());
    ASSERT_TRUE(written.error().io);
    EXPECT_EQ(written.error().io->code, ENOSPC);
}

TEST_F(SettingsStore, AValueHoldingALineBreakIsRefusedAndNothingIsWritten)
{
    const Bytes old = "old.bmp\r\n10\r\n";
    system.files[path] = old;
    const struct {
        const char* name;
        Values values;
        Bytes culprit;
    } cases[] = {
        {"target", {"a\nb.bmp", "10", {}}, "a\nb.bmp"},
        {"interval", {"t", "1\r\n0", {}}, "1\r\n0"},
        {"entry", {"t", "10", {"ok.bmp", "bad\r.bmp"}}, "bad\r.bmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<void, settings::Error> written = settings::write(system, path, c.values);
        ASSERT_FALSE(written.ok());
        EXPECT_FALSE(written.error().io);
        EXPECT_EQ(written.error().valueWithLineBreak, c.culprit);
        EXPECT_EQ(system.contentOf(path), old);
    }
}

} // namespace

namespace {

// Which bytes are taken for UTF-8: the verdict is the same whether the bytes come whole or a
// byte at a time, as the background copy's walk feeds them.
TEST(SettingsText, Utf8IsToldFromTheCodePageByItsSequences)
{
    const struct {
        const char* name;
        Bytes bytes;
        bool utf8;
    } cases[] = {
        {"ASCII alone", "C:\\aw\\a.bmp\r\n", false},
        {"nothing", "", false},
        {"two bytes", "caf\xc3\xa9", true},
        {"three bytes", "\xe2\x82\xac", true},
        {"four bytes", "\xf0\x9f\x8c\x85", true},
        {"the last code point", "\xf4\x8f\xbf\xbf", true},
        {"Windows-1252 letters", "J\xfcrgen caf\xe9", false},
        {"1252 that looks like a lead byte", "\xc3 ", false},
        {"cut off at the end", "caf\xc3", false},
        {"a lone continuation byte", "\x80", false},
        {"overlong two bytes", "\xc0\xaf", false},
        {"overlong three bytes", "\xe0\x80\xaf", false},
        {"overlong four bytes", "\xf0\x80\x80\xaf", false},
        {"a surrogate", "\xed\xa0\x80", false},
        {"past U+10FFFF", "\xf4\x90\x80\x80", false},
        {"no lead byte beyond F4", "\xf5\x80\x80\x80", false},
        {"a long ASCII run, then UTF-8", Bytes(37, 'a') + "\xc3\xa9" + Bytes(20, 'b'), true},
        {"a long ASCII run, then 1252", Bytes(37, 'a') + "\xe9" + Bytes(20, 'b'), false},
    };
    for (const auto& c : cases) {
        settings::Utf8Check whole;
        whole.feed(c.bytes);
        EXPECT_EQ(whole.utf8(), c.utf8) << c.name;
        settings::Utf8Check bytewise;
        for (const char byte : c.bytes)
            bytewise.feed(std::string_view(&byte, 1));
        EXPECT_EQ(bytewise.utf8(), c.utf8) << c.name << ", a byte at a time";
    }
}

TEST(SettingsText, TheMarkIsNoPartOfTheTargetAndASaveWritesItBack)
{
    const Bytes mark(settings::utf8Mark);
    const Contents marked = settings::parse(mark + "C:\\t.bmp\r\n5\r\n");
    EXPECT_EQ(marked.target, Bytes("C:\\t.bmp"));
    EXPECT_TRUE(marked.form.mark);
    EXPECT_TRUE(marked.form.isUtf8());
    // A mark further on is part of a value, as any other bytes are.
    const Contents later = settings::parse("C:\\t.bmp\r\n" + mark + "5\r\n");
    EXPECT_FALSE(later.form.mark);
    EXPECT_EQ(later.interval, mark + "5");
    EXPECT_EQ(settings::serialise({"t", "5", {"a"}, true}), mark + "t\r\n5\r\na\r\n");
    EXPECT_EQ(settings::serialise({"t", "5", {"a"}, false}), "t\r\n5\r\na\r\n");
}

} // namespace
