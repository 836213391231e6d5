#pragma once

#include "core/bytes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace skyvane::core {

// Yields r with 0 <= r < 1. The default seeds a fresh generator from the current time at every
// call, so each update draws from a new seed.
using Draw = std::function<double()>;
double timeSeededDraw();

// floor(count * r), kept within [0, count - 1] whatever r is; -1 when count is 0.
std::ptrdiff_t pickIndex(std::size_t count, double r);

// Yields a whole number below bound (which is at least 1), each equally likely. A folder pass
// asks it once for every bitmap it meets, so it is seeded once for the pass, not at every call.
using Pick = std::function<std::uint64_t(std::uint64_t bound)>;
// A generator seeded from the current time now, for one folder pass.
Pick timeSeededPick();

// Chooses one of a stream of candidates, each equally likely, without knowing beforehand how
// many there are: the nth candidate takes the place of the choice so far with chance 1/n. A
// folder of 100,000 bitmaps is then chosen from in one pass that keeps one name, not a list.
class Reservoir {
public:
    explicit Reservoir(const Pick& pick) : pick(pick) {}
    // A new candidate; true when it becomes the choice.
    bool offer() { return pick(++seen_) == 0; }
    std::uint64_t seen() const { return seen_; }

private:
    const Pick& pick;
    std::uint64_t seen_ = 0;
};

// The names a folder entry stands for, and the only files the list takes from a drop: those
// the Open dialog's filter "*.bmp" offers, whatever their case.
bool isBitmapName(std::string_view name);

} // namespace skyvane::core
