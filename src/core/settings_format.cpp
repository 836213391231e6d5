#include "core/settings_format.h"

#include <algorithm>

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

Contents parse(const Bytes& bytes)
{
    Contents contents;
    Lines lines(bytes);
    std::string_view line;
    if (lines.next(line))
        contents.target.emplace(line);
    if (lines.next(line))
        contents.interval.emplace(line);
    // Room for every entry up front, so that a long list is not moved again and again as it
    // grows.
    contents.panoramas.reserve(countPanoramas(bytes, Outline{{}, {}, lines.position()}));
    while (lines.next(line))
        contents.panoramas.emplace_back(line);
    return contents;
}

Outline outline(std::string_view bytes)
{
    Outline found;
    Lines lines(bytes);
    std::string_view line;
    if (lines.next(line))
        found.target.emplace(line);
    if (lines.next(line))
        found.interval.emplace(line);
    found.panoramasFrom = lines.position();
    return found;
}

std::size_t countPanoramas(std::string_view bytes, const Outline& outline)
{
    const std::string_view rest = bytes.substr(std::min(outline.panoramasFrom, bytes.size()));
    if (rest.empty())
        return 0;
    // Every LF ends a line, and so does every CR that no LF follows; a last line without its
    // terminator is a line all the same. Two searches through the bytes, with no line cut out.
    std::size_t ends = 0;
    for (std::size_t at = rest.find('\n'); at != std::string_view::npos;
         at = rest.find('\n', at + 1))
        ++ends;
    for (std::size_t at = rest.find('\r'); at != std::string_view::npos;
         at = rest.find('\r', at + 1)) {
        if (at + 1 == rest.size() || rest[at + 1] != '\n')
            ++ends;
    }
    const char last = rest.back();
    return ends + (last == '\n' || last == '\r' ? 0 : 1);
}

Bytes panoramaAt(std::string_view bytes, const Outline& outline, std::size_t index)
{
    Lines lines(bytes, outline.panoramasFrom);
    std::string_view line;
    for (std::size_t i = 0; i <= index; ++i) {
        if (!lines.next(line))
            return {};
    }
    return Bytes(line);
}

void serialiseInto(Bytes& bytes, const Values& values)
{
    // Room for every line up front, so that a long list is not copied again and again as the
    // buffer grows.
    std::size_t expected = values.target.size() + values.interval.size() + 4;
    for (const Bytes& entry : values.panoramas)
        expected += entry.size() + 2;
    bytes.clear();
    bytes.reserve(expected);
    const auto appendLine = [&bytes](const Bytes& line) {
        bytes += line;
        bytes += "\r\n";
    };
    appendLine(values.target);
    appendLine(values.interval);
    for (const Bytes& entry : values.panoramas)
        appendLine(entry);
}

Bytes serialise(const Values& values)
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
