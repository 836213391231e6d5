#include "core/settings_format.h"

#include <algorithm>

namespace skyvane::core::settings {

Contents parse(const Bytes& bytes)
{
    Contents contents;
    std::size_t line = 0;
    const auto take = [&](std::size_t from, std::size_t length) {
        if (line == 0)
            contents.target.emplace(bytes, from, length);
        else if (line == 1)
            contents.interval.emplace(bytes, from, length);
        else
            contents.panoramas.emplace_back(bytes, from, length);
        ++line;
    };
    // A file of 100,000 entries is read before the settings window can paint, so lines are
    // found by searches for one byte (memchr), not by looking at each byte in turn.
    // Most files end their lines with LF or CR LF.
    std::size_t lineFeeds = 0;
    for (std::size_t at = bytes.find('\n'); at != Bytes::npos; at = bytes.find('\n', at + 1))
        ++lineFeeds;
    contents.panoramas.reserve(lineFeeds);
    const std::size_t size = bytes.size();
    std::size_t nextCr = bytes.find('\r');
    std::size_t nextLf = bytes.find('\n');
    std::size_t start = 0;
    while (start < size) {
        const std::size_t end = std::min(nextCr, nextLf);
        if (end == Bytes::npos) {
            take(start, size - start);
            break;
        }
        take(start, end - start);
        start = end + (end == nextCr && nextLf == end + 1 ? 2 : 1);
        if (nextCr < start)
            nextCr = bytes.find('\r', start);
        if (nextLf < start)
            nextLf = bytes.find('\n', start);
    }
    // The room reserved is two or three entries too many; only a file whose lines end with CR
    // alone leaves the list with much more room than entries. Shrinking in every case would
    // move a long list once more.
    if (contents.panoramas.capacity() > 2 * contents.panoramas.size() + 16)
        contents.panoramas.shrink_to_fit();
    return contents;
}

void serialiseInto(Bytes& bytes, Lent values)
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
