#include "core/draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using skyvane::core::pickIndex;

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace {

TEST(PickIndex, StaysWithinTheListWhateverTheDrawGives)
{
    const double below1 = std::nextafter(1.0, 0.0);
    const struct {
        std::size_t count;
        double r;
        std::ptrdiff_t index;
    } cases[] = {
        {3, 0.0, 0},
        {3, below1, 2},
        {3, 1.0 / 3.0, 1},
        {3, 0.999, 2},
        {1, below1, 0},
        {3, 1.0, 2},   // generators that round up to 1
        {3, -0.25, 0}, // or below 0
        {3, std::numeric_limits<double>::quiet_NaN(), 0},
        {3, std::numeric_limits<double>::infinity(), 2},
        {0, 0.5, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pickIndex(c.count, c.r), c.index) << "count " << c.count << ", r " << c.r;
}

TEST(TimeSeededDraw, IsInTheHalfOpenUnitRange)
{
    for (int i = 0; i < 1000; ++i) {
        const double r = skyvane::core::timeSeededDraw();
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
    }
}

// Every sequence of answers a fair pick can give, one pass each: a fair reservoir chooses each of
// n candidates in exactly (n-1)! of the n! sequences, whatever n is.
TEST(Reservoir, ChoosesEachCandidateEquallyOftenOverEveryPossibleDraw)
{
    for (std::uint64_t n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        std::map<std::uint64_t, std::uint64_t> chosenCount;
        std::uint64_t sequences = 1;
        for (std::uint64_t i = 2; i <= n; ++i)
            sequences *= i;
        for (std::uint64_t sequence = 0; sequence < sequences; ++sequence) {
            // The answers of the sequence, as digits of a mixed radix (1, 2, ..., n).
            std::uint64_t rest = sequence;
            const skyvane::core::Pick pick = [&rest](std::uint64_t bound) {
                EXPECT_GE(bound, 1u);
                const std::uint64_t answer = rest % bound;
                rest /= bound;
                return answer;
            };
            skyvane::core::Reservoir reservoir(pick);
            std::uint64_t chosen = 0;
            for (std::uint64_t candidate = 1; candidate <= n; ++candidate)
                if (reservoir.offer())
                    chosen = candidate;
            EXPECT_EQ(reservoir.seen(), n);
            ASSERT_NE(chosen, 0u) << "the first candidate is always taken";
            ++chosenCount[chosen];
        }
        ASSERT_EQ(chosenCount.size(), n);
        for (const auto& [candidate, count] : chosenCount)
            EXPECT_EQ(count, sequences / n) << "candidate " << candidate;
    }
}

TEST(TimeSeededPick, StaysBelowItsBoundAndReachesBothEnds)
{
    const skyvane::core::Pick pick = skyvane::core::timeSeededPick();
    EXPECT_EQ(pick(1), 0u);
    std::vector<int> seen(3);
    for (int i = 0; i < 3000; ++i) {
        const std::uint64_t answer = pick(3);
        ASSERT_LT(answer, 3u);
        ++seen[answer];
    }
    for (int count : seen)
        EXPECT_GT(count, 800) << "a pick of three that is far from fair";
}

TEST(IsBitmapName, TakesTheFiltersNamesWhateverTheirCase)
{
    const struct {
        const char* name;
        bool bitmap;
    } cases[] = {
        {"/p/a.bmp", true},   {"/p/A.BMP", true},      {"/p/b.Bmp", true},
        {"x.bmp", true},      {"/p/a.bmp.txt", false}, {"/p/a.png", false},
        {"/p/abmp", false},   {"bmp", false},          {"", false},
        {"/p/a.bmp/", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(skyvane::core::isBitmapName(c.name), c.bitmap) << c.name;
}

} // namespace
