#include "core/settings_format.h"

#include <algorithm>

namespace skyvane::core::settings {

Contents parse(const Bytes& bytes)
{
    Contents contents;
    std::size_t line = 0;
    const auto take = [&](Bytes value) {
        if (line == 0)
            contents.target = std::move(value);
        else if (line == 1)
            contents.interval = std::move(value);
        else
            contents.panoramas.push_back(std::move(value));
        ++line;
    };
    // Most files end their lines with LF or CR LF.
    contents.panoramas.reserve(
        static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')));
    std::size_t start = 0;
    const std::size_t size = bytes.size();
    for (std::size_t i = 0; i < size; ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n')
            continue;
        take(bytes.substr(start, i - start));
        if (c == '\r' && i + 1 < size && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        take(bytes.substr(start));
    contents.panoramas.shrink_to_fit();
    return contents;
}

Bytes serialise(const Values& values)
{
    // Room for every line up front, so that a long list is not copied again and again as the
    // buffer grows.
    std::size_t expected = values.target.size() + values.interval.size() + 4;
    for (const Bytes& entry : values.panoramas)
        expected += entry.size() + 2;
    Bytes bytes;
    bytes.reserve(expected);
    const auto appendLine = [&bytes](const Bytes& line) {
        bytes += line;
        bytes += "\r\n";
    };
    appendLine(values.target);
    appendLine(values.interval);
    for (const Bytes& entry : values.panoramas)
        appendLine(entry);
    return bytes;
}

bool holdsLineBreak(const Bytes& value)
{
    return value.find_first_of("\r\n") != Bytes::npos;
}

} // namespace skyvane::core::settings
