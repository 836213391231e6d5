#include "core/draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using skyvane::core::pickIndex;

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

} // namespace
