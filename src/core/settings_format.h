#pragma once

#include "core/bytes.h"

#include <optional>

// skyvane.ini: line 1 the target, line 2 the interval text, then one panorama a line. No keys,
// no sections, no quoting; every line that the program writes ends with CR LF.
namespace skyvane::core::settings {

inline constexpr char fileName[] = "skyvane.ini";

// What a read found. A value the file does not reach stays unset, and the caller keeps what
// it had: an empty file sets nothing, a file of one line sets the target alone.
struct Contents {
    std::optional<Bytes> target;
    std::optional<Bytes> interval;
    Entries panoramas;
};

// What a write stores.
struct Values {
    Bytes target;
    Bytes interval;
    Entries panoramas;
};

// The same, lent by whoever holds the values, for a write that copies none of them.
struct Lent {
    const Bytes& target;
    const Bytes& interval;
    const Entries& panoramas;

    Lent(const Bytes& target, const Bytes& interval, const Entries& panoramas)
        : target(target), interval(interval), panoramas(panoramas)
    {
    }
    Lent(const Values& values) : Lent(values.target, values.interval, values.panoramas) {}
};

// CR LF, a lone LF and a lone CR each end a line; a terminator at the very end opens no
// further line. The bytes of each value are kept as they are.
Contents parse(const Bytes& bytes);
// Every line, the last one included, ends with CR LF.
Bytes serialise(Lent values);
// The same into bytes, whose old content goes and whose room is used again.
void serialiseInto(Bytes& bytes, Lent values);

// True when a value cannot be one line of the file.
bool holdsLineBreak(const Bytes& value);

} // namespace skyvane::core::settings
