#pragma once

#include "core/bytes.h"

#include <cstddef>
#include <optional>
#include <string_view>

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

// The lines of a file's bytes, one at a time. CR LF, a lone LF and a lone CR each end a line;
// a terminator at the very end opens no further line. Every reader of the file walks it with
// this, so that the settings window's list and the background copy's draw agree on its lines.
class Lines {
public:
    explicit Lines(std::string_view bytes, std::size_t from = 0);

    // The next line, without its terminator; false once the bytes are used up.
    bool next(std::string_view& line);
    // Where the next line starts.
    std::size_t position() const { return start; }

private:
    std::string_view bytes;
    std::size_t start;
    std::size_t nextCr;
    std::size_t nextLf;
};

// The bytes of each value are kept as they are.
Contents parse(const Bytes& bytes);
// Every line, the last one included, ends with CR LF.
Bytes serialise(const Values& values);
// The same into bytes, whose old content goes and whose room is used again.
void serialiseInto(Bytes& bytes, const Values& values);

// The file as the background copy reads it before an update: the target and the interval as
// parse() gives them, and where the panoramas' lines begin. The panoramas stay lines of the
// file's bytes, counted and taken one at a time, so that an update of a long list builds no
// list: a 200 MiB file costs its 200 MiB and little more.
struct Outline {
    std::optional<Bytes> target;
    std::optional<Bytes> interval;
    std::size_t panoramasFrom = 0; // where line 3 starts
};
Outline outline(std::string_view bytes);
// How many panoramas the file's bytes hold: parse(bytes).panoramas.size().
std::size_t countPanoramas(std::string_view bytes, const Outline& outline);
// The panorama at index, below countPanoramas(): parse(bytes).panoramas[index].
Bytes panoramaAt(std::string_view bytes, const Outline& outline, std::size_t index);

// True when a value cannot be one line of the file.
bool holdsLineBreak(const Bytes& value);

} // namespace skyvane::core::settings
