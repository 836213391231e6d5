#include "alternating_values.h"
#include "files.h"
#include "settings/settings_file.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

using skyvane::settings::Contents;
using skyvane::settings::Values;
using namespace skyvane;

namespace {

struct ParseCase {
    const char* name;
    QByteArray bytes;
    std::optional<QString> target;
    std::optional<QString> interval;
    QStringList panoramas;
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
        ParseCase{"empty_target_line", "\r\n10\r\n", "", "10", {}},
        ParseCase{"values_kept_untrimmed", " t \r\n 10\r\n a \r\n", " t ", " 10", {" a "}},
        ParseCase{"utf8_path",
                  "/home/s\xc3\xb8ren/sky.bmp\r\n1\r\n",
                  QString::fromUtf8("/home/s\xc3\xb8ren/sky.bmp"),
                  "1",
                  {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct SerialiseCase {
    const char* name;
    Values values;
    QByteArray bytes;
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
        SerialiseCase{"interval_as_typed", {"t", "abc", {"a", "b"}}, "t\r\nabc\r\na\r\nb\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsRoundTrip, GivesBackTargetIntervalAndEntriesInOrder)
{
    const Values values{QString::fromUtf8("/home/j\xc3\xbcrgen/aw cache/fall_day1.bmp"),
                        " 7",
                        {"b.bmp", "", "a b.bmp", "b.bmp"}};
    const Contents back = settings::parse(settings::serialise(values));
    EXPECT_EQ(back.target, values.target);
    EXPECT_EQ(back.interval, values.interval);
    EXPECT_EQ(back.panoramas, values.panoramas);
}

} // namespace
