#include "core/settings_format.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace skyvane::core::settings {

// A file of 100,000 entries is read before the settings window can paint, and again before
// each update of the background copy, so lines are found by searches for one byte (memchr),
// not by looking at each byte in turn. Most files end their lines with LF or CR LF.
Lines::Lines(std::string_view bytes, std::size_t from)
    : bytes(bytes), start(std::min(from, bytes.size())), nextCr(bytes.find('\r', start)),
      nextLf(bytes.find('\n', start))
{
}

bool Lines::next(std::string_view& line)
{
    const std::size_t size = bytes.size();
    if (start >= size)
        return false;
    const std::size_t end = std::min(nextCr, nextLf);
    if (end == std::string_view::npos) {
        line = bytes.substr(start);
        start = size;
        return true;
    }
    line = bytes.substr(start, end - start);
    start = end + (end == nextCr && nextLf == end + 1 ? 2 : 1);
    if (nextCr < start)
        nextCr = bytes.find('\r', start);
    if (nextLf < start)
        nextLf = bytes.find('\n', start);
    return true;
}

void Utf8Check::feed(std::string_view piece)
{
    const std::size_t size = piece.size();
    std::size_t at = 0;
    while (valid && at < size) {
        if (pending == 0) {
            // A list of paths is mostly ASCII: eight bytes at a time until one is beyond it.
            std::uint64_t eight;
            while (at + 8 <= size) {
                std::memcpy(&eight, piece.data() + at, 8);
                if (eight & 0x8080808080808080u)
                    break;
                at += 8;
            }
            while (at < size && static_cast<unsigned char>(piece[at]) < 0x80)
                ++at;
            if (at == size)
                return;
            const auto lead = static_cast<unsigned char>(piece[at++]);
            beyondAscii = true;
            low = 0x80;
            high = 0xBF;
            if (lead >= 0xC2 && lead <= 0xDF) {
                pending = 1;
            } else if (lead >= 0xE0 && lead <= 0xEF) {
                pending = 2;
                if (lead == 0xE0)
                    low = 0xA0; // else overlong
                else if (lead == 0xED)
                    high = 0x9F; // else a surrogate
            } else if (lead >= 0xF0 && lead <= 0xF4) {
                pending = 3;
                if (lead == 0xF0)
                    low = 0x90; // else overlong
                else if (lead == 0xF4)
                    high = 0x8F; // else past U+10FFFF
            } else {
                valid = false;
            }
            continue;
        }
        const auto next = static_cast<unsigned char>(piece[at++]);
        if (next < low || next > high) {
            valid = false;
            return;
        }
        low = 0x80;
        high = 0xBF;
        --pending;
    }
}

Contents parse(const Bytes& bytes, bool checkUtf8)
{
    Contents contents;
    const std::size_t start =
        std::string_view(bytes).substr(0, utf8Mark.size()) == utf8Mark ? utf8Mark.size() : 0;
    contents.form.mark = start != 0;
    if (checkUtf8) {
        Utf8Check check;
        check.feed(std::string_view(bytes).substr(start));
        contents.form.utf8 = check.utf8();
    }
    Lines lines(bytes, start);
    std::string_view line;
    if (lines.next(line))
        contents.target.emplace(line);
    if (lines.next(line))
        contents.interval.emplace(line);
    // Room for every entry up front, so that a long list is not moved again and again as it
    // grows.
    contents.panoramas.reserve(countLines(std::string_view(bytes).substr(lines.position())));
    while (lines.next(line))
        contents.panoramas.emplace_back(line);
    return contents;
}

std::size_t countLines(std::string_view bytes)
{
    if (bytes.empty())
        return 0;
    // Every LF ends a line, and so does every CR that no LF follows; a last line without its
    // terminator is a line all the same. Two searches through the bytes, with no line cut out.
    std::size_t ends = 0;
    for (std::size_t at = bytes.find('\n'); at != std::string_view::npos;
         at = bytes.find('\n', at + 1))
        ++ends;
    for (std::size_t at = bytes.find('\r'); at != std::string_view::npos;
         at = bytes.find('\r', at + 1)) {
        if (at + 1 == bytes.size() || bytes[at + 1] != '\n')
            ++ends;
    }
    const char last = bytes.back();
    return ends + (last == '\n' || last == '\r' ? 0 : 1);
}

LineWalk::LineWalk(std::size_t first, std::size_t last)
    : first(first), last(std::max(first, last)), keptLines(this->last - first)
{
}

void LineWalk::reached(std::string_view text)
{
    if (line < first || line >= last)
        return;
    std::optional<Bytes>& kept = keptLines[line - first];
    if (!kept)
        kept.emplace();
    kept->append(text);
}

void LineWalk::feed(std::string_view piece)
{
    std::size_t at = 0;
    // The LF of a CR LF that the last piece cut in two.
    if (afterCr && !piece.empty()) {
        afterCr = false;
        if (piece[0] == '\n')
            at = 1;
    }
    // The next CR and LF, found once for every line they end rather than searched for again.
    std::size_t nextCr = piece.find('\r', at);
    std::size_t nextLf = piece.find('\n', at);
    // The rest of the piece, only counted: past the kept lines, or when the first of them does
    // not begin within it. A CR that ends the piece may be a CR LF.
    const auto countRest = [&] {
        const std::string_view rest = piece.substr(at);
        const char end = rest.back();
        const bool ended = end == '\n' || end == '\r';
        const std::size_t ends = countLines(rest) - (ended ? 0 : 1);
        if (line < last && line + ends >= first)
            return false;
        line += ends;
        open = !ended;
        afterCr = end == '\r';
        return true;
    };
    if (at < piece.size() && line < first && countRest())
        return;
    while (at < piece.size()) {
        if (line >= last && countRest())
            return;
        if (nextCr < at)
            nextCr = piece.find('\r', at);
        if (nextLf < at)
            nextLf = piece.find('\n', at);
        const std::size_t end = std::min(nextCr, nextLf);
        if (end == std::string_view::npos) {
            reached(piece.substr(at));
            open = true;
            return;
        }
        reached(piece.substr(at, end - at));
        ++line;
        open = false;
        at = end + 1;
        if (piece[end] == '\r') {
            if (at == piece.size())
                afterCr = true;
            else if (piece[at] == '\n')
                ++at;
        }
    }
}

void serialiseInto(Bytes& bytes, Lent values)
{
    // Room for every line up front, so that a long list is not copied again and again as the
    // buffer grows.
    std::size_t expected = utf8Mark.size() + values.target.size() + values.interval.size() + 4;
    for (const Bytes& entry : values.panoramas)
        expected += entry.size() + 2;
    bytes.clear();
    bytes.reserve(expected);
    if (values.mark)
        bytes += utf8Mark;
    const auto appendLine = [&bytes](const Bytes& line) {
        bytes += line;
        bytes += "\r\n";
    };
    appendLine(values.target);
    appendLine(values.interval);
    for (const Bytes& entry : values.panoramas)
        appendLine(entry);
}

Bytes serialise(Lent values)
{
    Bytes bytes;
    serialiseInto(bytes, values);
    return bytes;
}

bool holdsLineBreak(const Bytes& value)
{
    // Two searches for one byte each, rather than find_first_of, which looks up every byte of
    // value in the set: a save checks every entry of a long list.
    return value.find('\n') != Bytes::npos || value.find('\r') != Bytes::npos;
}

} // namespace skyvane::core::settings
