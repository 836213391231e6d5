#pragma once

#include "core/settings_format.h"

#include <string>

// Two settings of different lengths that a writer process saves in turn while a reader checks
// that it only ever sees one of them whole.
namespace skyvane::test {

inline core::settings::Values alternatingValues(int which)
{
    core::settings::Values values;
    const int count = which == 0 ? 2000 : 300;
    const std::string set = std::to_string(which);
    values.target = "/cache/textures/fall_day" + set + ".bmp";
    values.interval = which == 0 ? "10" : "25";
    for (int i = 0; i < count; ++i)
        values.panoramas.push_back("/pictures/set" + set + "/panorama number " + std::to_string(i) +
                                   ".bmp");
    return values;
}

} // namespace skyvane::test
