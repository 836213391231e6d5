#include "core/interval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using skyvane::core::countTick;
using skyvane::core::intervalValue;

namespace {

struct ConversionCase {
    const char* text;
    double value;
    friend void PrintTo(const ConversionCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }
};

class Conversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion, TakesTheLongestLeadingNumber)
{
    EXPECT_EQ(intervalValue(GetParam().text), GetParam().value);
}

constexpr double inf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Texts, Conversion,
    ::testing::Values(
        ConversionCase{"10", 10}, ConversionCase{"1", 1}, ConversionCase{"0", 0},
        ConversionCase{"-5", -5}, ConversionCase{"abc", 0}, ConversionCase{"2.5", 2.5},
        ConversionCase{"", 0}, ConversionCase{" 10", 10}, ConversionCase{"\t 10", 10},
        ConversionCase{"1 0", 10}, ConversionCase{"- 1\t2", -12}, ConversionCase{"1e1", 10},
        ConversionCase{"2E+1", 20}, ConversionCase{"50e-1", 5}, ConversionCase{"1e", 1},
        ConversionCase{"1e+", 1}, ConversionCase{"15 minutes", 15}, ConversionCase{"10abc", 10},
        ConversionCase{"+7", 7}, ConversionCase{"-", 0}, ConversionCase{"+", 0},
        ConversionCase{".5", 0.5}, ConversionCase{"5.", 5}, ConversionCase{".", 0},
        ConversionCase{"1,5", 1}, ConversionCase{"&H10", 0}, ConversionCase{"0x10", 0},
        ConversionCase{"1e400", inf}, ConversionCase{"-1e400", -inf}, ConversionCase{"1e-400", 0},
        ConversionCase{"\xd9\xa3", 0},
        // Every digit, in every place a digit may stand.
        ConversionCase{"1234567890", 1234567890}, ConversionCase{"98", 98},
        ConversionCase{"-9.75e1", -97.5}, ConversionCase{"+0.0625", 0.0625},
        ConversionCase{"4.8E+2", 480}, ConversionCase{"36e-1", 3.6},
        // Words that a number reader might take for one.
        ConversionCase{"inf", 0}, ConversionCase{"-infinity", 0}, ConversionCase{"nan", 0},
        ConversionCase{"+.5", 0.5}, ConversionCase{"-.e1", 0}));

// Out of a double's range, a number is too large or too small by the place of its first digit
// and its exponent together, not by the exponent's sign alone.
TEST(Conversion, ANumberOutOfRangeGoesByItsSize)
{
    const std::string manyDigits(400, '5');
    const std::string manyZeros(400, '0');
    const struct {
        std::string text;
        double value;
    } cases[] = {
        {manyDigits, inf},
        {manyDigits + "e-5", inf},
        {"-" + manyDigits + "e-80", -inf},
        {"0." + manyZeros + "1", 0},
        {"0." + manyZeros + "1e5", 0},
        {"0." + manyZeros + "1e+100", 1e-301},
        {manyZeros + manyDigits.substr(0, 3) + "e-420", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(intervalValue(c.text), c.value)
            << c.text.substr(0, 12) << "... (" << c.text.size() << " characters)";
    }
}

// The ticks, out of the first `ticks`, at which the update is due.
std::vector<int> dueTicks(const std::string& interval, int ticks)
{
    std::int16_t tickcount = 0;
    std::vector<int> due;
    for (int tick = 1; tick <= ticks; ++tick) {
        if (countTick(tickcount, interval)) {
            due.push_back(tick);
            EXPECT_EQ(tickcount, 0) << "the count restarts after a due tick";
        }
    }
    return due;
}

TEST(Scheduling, UpdatesComeEveryIntervalTicksAndNeverForOtherTexts)
{
    std::vector<int> everyTick;
    for (int tick = 1; tick <= 35; ++tick)
        everyTick.push_back(tick);
    const struct {
        const char* interval;
        std::vector<int> due;
    } cases[] = {
        {"10", {10, 20, 30}},
        {"1", everyTick},
        {" 7", {7, 14, 21, 28, 35}},
        {"9", {9, 18, 27}},
        {"19", {19}},
        {"8.0", {8, 16, 24, 32}},
        {"0", {}},
        {"-5", {}},
        {"abc", {}},
        {"2.5", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dueTicks(c.interval, 35), c.due) << '"' << c.interval << '"';
}

TEST(Scheduling, CountWrapsToZeroInsteadOfOverflowingAndTextsReadAsZeroStayNever)
{
    for (const char* interval : {"abc", "0", "", "1"}) {
        std::int16_t tickcount = std::numeric_limits<std::int16_t>::max() - 1;
        const bool dueAtMax = countTick(tickcount, interval);
        EXPECT_EQ(tickcount, dueAtMax ? 0 : std::numeric_limits<std::int16_t>::max());
        tickcount = std::numeric_limits<std::int16_t>::max();
        EXPECT_FALSE(countTick(tickcount, interval)) << '"' << interval << '"';
        EXPECT_EQ(tickcount, 0);
        EXPECT_EQ(countTick(tickcount, interval), std::string(interval) == "1");
    }
}

TEST(Scheduling, LargestIntervalIsReached)
{
    EXPECT_EQ(dueTicks("32767", 32767), std::vector<int>{32767});
}

} // namespace
