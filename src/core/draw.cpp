#include "core/draw.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>

namespace skyvane::core {

double timeSeededDraw()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    std::mt19937_64 generator(static_cast<std::uint64_t>(now.count()));
    return std::uniform_real_distribution<double>(0.0, 1.0)(generator);
}

std::ptrdiff_t pickIndex(std::size_t count, double r)
{
    if (count == 0)
        return -1;
    const auto last = static_cast<std::ptrdiff_t>(count - 1);
    if (!(r > 0.0)) // also NaN
        return 0;
    if (r >= 1.0)
        return last;
    const double index = std::floor(static_cast<double>(count) * r);
    return std::min(static_cast<std::ptrdiff_t>(index), last);
}

} // namespace skyvane::core
