// libFuzzer target for the settings reader: any bytes parse, what they parse to is written and
// read back unchanged, byte for byte, and the background copy's reading of them (count the
// lines, take one) finds the same target, interval and entries.
#include "core/settings_format.h"

#include <cstdint>
#include <cstdlib>

using namespace skyvane::core::settings;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const skyvane::core::Bytes bytes(reinterpret_cast<const char*>(data), size);
    const Contents first = parse(bytes);
    const Outline lines = outline(bytes);
    if (lines.target != first.target || lines.interval != first.interval ||
        countPanoramas(bytes, lines) != first.panoramas.size())
        std::abort();
    // The first, a middle and the last entry: every one would make each input cost the square
    // of its length.
    if (const std::size_t count = first.panoramas.size(); count > 0) {
        for (const std::size_t index : {std::size_t{0}, count / 2, count - 1}) {
            if (panoramaAt(bytes, lines, index) != first.panoramas[index])
                std::abort();
        }
    }
    const Values values{first.target.value_or(""), first.interval.value_or(""), first.panoramas};
    const Contents again = parse(serialise(values));
    if (again.target != values.target || again.interval != values.interval ||
        again.panoramas != values.panoramas)
        std::abort();
    return 0;
}
