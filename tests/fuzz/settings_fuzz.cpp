// libFuzzer target for the settings reader: any bytes parse, and what they parse to is written
// and read back unchanged.
#include "settings/settings_file.h"

#include <cstdint>
#include <cstdlib>

using namespace skyvane::settings;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const Contents first = parse(bytes);
    const Values values{first.target.value_or(QString()), first.interval.value_or(QString()),
                        first.panoramas};
    const Contents again = parse(serialise(values));
    if (again.target != values.target || again.interval != values.interval ||
        again.panoramas != values.panoramas)
        std::abort();
    return 0;
}
