// libFuzzer target for the settings reader: any bytes parse, and what they parse to is written
// and read back unchanged, byte for byte.
#include "core/settings_format.h"

#include <cstdint>
#include <cstdlib>

using namespace skyvane::core::settings;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const skyvane::core::Bytes bytes(reinterpret_cast<const char*>(data), size);
    const Contents first = parse(bytes);
    const Values values{first.target.value_or(""), first.interval.value_or(""), first.panoramas};
    const Contents again = parse(serialise(values));
    if (again.target != values.target || again.interval != values.interval ||
        again.panoramas != values.panoramas)
        std::abort();
    return 0;
}
