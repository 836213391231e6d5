#pragma once

#include <cstddef>
#include <functional>

namespace skyvane::core {

// Yields r with 0 <= r < 1. The default seeds a fresh generator from the current time at every
// call, so each update draws from a new seed.
using Draw = std::function<double()>;
double timeSeededDraw();

// floor(count * r), kept within [0, count - 1] whatever r is; -1 when count is 0.
std::ptrdiff_t pickIndex(std::size_t count, double r);

} // namespace skyvane::core
