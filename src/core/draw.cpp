#include "core/draw.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>

namespace skyvane::core {

namespace {

std::uint64_t timeSeed()
{
    return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

} // namespace

double timeSeededDraw()
{
    std::mt19937_64 generator(timeSeed());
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

Pick timeSeededPick()
{
    return [generator = std::mt19937_64(timeSeed())](std::uint64_t bound) mutable {
        if (bound <= 1)
            return std::uint64_t{0};
        return std::uniform_int_distribution<std::uint64_t>(0, bound - 1)(generator);
    };
}

bool isBitmapName(std::string_view name)
{
    constexpr std::string_view suffix = ".bmp";
    if (name.size() < suffix.size())
        return false;
    const std::string_view end = name.substr(name.size() - suffix.size());
    return std::equal(end.begin(), end.end(), suffix.begin(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

} // namespace skyvane::core
