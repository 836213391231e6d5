// libFuzzer target for the settings reader: any bytes parse, what they parse to is written and
// read back unchanged, byte for byte (a byte-order mark with it), and the background copy's walk
// through them in pieces (the first byte chooses their size), past the mark as its reader leaves
// it out, counts the same lines and finds the same target, interval and entries.
#include "core/settings_format.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace skyvane::core::settings;

namespace {

LineWalk walk(std::string_view bytes, std::size_t pieceSize, std::size_t first, std::size_t last)
{
    LineWalk walked(first, last);
    for (std::size_t at = 0; at < bytes.size(); at += pieceSize)
        walked.feed(bytes.substr(at, pieceSize));
    return walked;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const skyvane::core::Bytes bytes(reinterpret_cast<const char*>(data), size);
    const Contents first = parse(bytes);
    const Values values{first.target.value_or(""), first.interval.value_or(""), first.panoramas};
    const Contents again =
        parse(serialise(Lent(values.target, values.interval, values.panoramas, first.form.mark)));
    if (again.target != values.target || again.interval != values.interval ||
        again.panoramas != values.panoramas || again.form.mark != first.form.mark)
        std::abort();
    const std::string_view text =
        std::string_view(bytes).substr(first.form.mark ? utf8Mark.size() : 0);

    const std::size_t pieceSize = size > 0 ? 1 + data[0] % 16 : 1;
    const std::size_t lines = first.interval ? 2 + first.panoramas.size() : first.target ? 1 : 0;
    const LineWalk outline = walk(text, pieceSize, 0, 2);
    if (countLines(text) != lines || outline.lines() != lines || outline.kept(0) != first.target ||
        outline.kept(1) != first.interval)
        std::abort();
    // The first, a middle and the last entry: every one would make each input cost the square
    // of its length.
    if (const std::size_t count = first.panoramas.size(); count > 0) {
        for (const std::size_t index : {std::size_t{0}, count / 2, count - 1}) {
            if (walk(text, pieceSize, index + 2, index + 3).kept(index + 2) !=
                first.panoramas[index])
                std::abort();
        }
    }
    return 0;
}
