#pragma once

#include "core/bytes.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

// skyvane.ini: line 1 the target, line 2 the interval text, then one panorama a line. No keys,
// no sections, no quoting; every line that the program writes ends with CR LF.
namespace skyvane::core::settings {

inline constexpr char fileName[] = "skyvane.ini";

// The byte-order mark that Notepad puts before a file it saves as UTF-8. It is no part of the
// target's name: a read leaves it out, and a save of a file that had it puts it back.
inline constexpr std::string_view utf8Mark = "\xEF\xBB\xBF";

// Whether bytes fed in pieces are UTF-8 beyond ASCII: no sequence malformed, overlong, a
// surrogate or past U+10FFFF, none cut off at the end, and at least one byte beyond ASCII. Text
// in a single-byte code page such as Windows-1252 is almost never so, since each of its letters
// beyond ASCII would have to be followed by just the right ones.
class Utf8Check {
public:
    void feed(std::string_view piece);
    bool utf8() const { return valid && pending == 0 && beyondAscii; }

private:
    bool valid = true;
    bool beyondAscii = false;
    int pending = 0;          // continuation bytes still due
    unsigned char low = 0x80; // the range of the next one
    unsigned char high = 0xBF;
};

// How the file's text was written, for a save to write it so again.
struct TextForm {
    bool mark = false; // it began with utf8Mark
    bool utf8 = false; // past the mark, it is UTF-8 beyond ASCII (Utf8Check)
    // Its values are UTF-8 text rather than the system's code page.
    bool isUtf8() const { return mark || utf8; }
};

// What a read found. A value the file does not reach stays unset, and the caller keeps what
// it had: an empty file sets nothing, a file of one line sets the target alone.
struct Contents {
    std::optional<Bytes> target;
    std::optional<Bytes> interval;
    Entries panoramas;
    TextForm form;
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

    // The file begins with utf8Mark.
    bool mark = false;

    Lent(const Bytes& target, const Bytes& interval, const Entries& panoramas, bool mark = false)
        : target(target), interval(interval), panoramas(panoramas), mark(mark)
    {
    }
    Lent(const Values& values) : Lent(values.target, values.interval, values.panoramas) {}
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

// The bytes of each value are kept as they are; a mark before the first is left out. Whether
// the rest is UTF-8 beyond ASCII is looked at where asked.
Contents parse(const Bytes& bytes, bool checkUtf8 = true);
// Every line, the last one included, ends with CR LF; the mark comes first where asked for.
Bytes serialise(Lent values);
// The same into bytes, whose old content goes and whose room is used again.
void serialiseInto(Bytes& bytes, Lent values);

// How many lines the bytes hold, as Lines would find them, without cutting any out.
std::size_t countLines(std::string_view bytes);

// The lines of a file that comes in pieces, as Lines finds them in the whole: the text of the
// lines from first up to last (not included) is kept, and every line is counted. The
// background copy walks its settings file so, and never holds more of it than a piece.
class LineWalk {
public:
    LineWalk(std::size_t first, std::size_t last);

    void feed(std::string_view piece);
    // True once the kept lines are whole; only the count needs the rest of the file.
    bool keptWhole() const { return line >= last; }
    // How many lines the pieces fed so far hold, once the last one has been fed.
    std::size_t lines() const { return line + (open ? 1 : 0); }
    // Line index (first <= index < last), or nothing when the file does not reach it.
    const std::optional<Bytes>& kept(std::size_t index) const { return keptLines[index - first]; }

private:
    // Bytes of the current line, or its end (with text empty), have been seen.
    void reached(std::string_view text);

    std::size_t first;
    std::size_t last;
    std::vector<std::optional<Bytes>> keptLines;
    std::size_t line = 0; // lines ended so far
    bool open = false;    // the current line has bytes but no terminator yet
    bool afterCr = false; // the last piece ended with a CR, whose LF may open the next one
};

// True when a value cannot be one line of the file.
bool holdsLineBreak(const Bytes& value);

} // namespace skyvane::core::settings
