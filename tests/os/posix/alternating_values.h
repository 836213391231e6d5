#pragma once

#include "settings/settings_file.h"

// Two settings of different lengths that a writer process saves in turn while a reader checks
// that it only ever sees one of them whole.
namespace skyvane::test {

inline settings::Values alternatingValues(int which)
{
    settings::Values values;
    const int count = which == 0 ? 2000 : 300;
    values.target = QStringLiteral("/cache/textures/fall_day%1.bmp").arg(which);
    values.interval = QString::number(which == 0 ? 10 : 25);
    for (int i = 0; i < count; ++i)
        values.panoramas.append(
            QStringLiteral("/pictures/set%1/panorama number %2.bmp").arg(which).arg(i));
    return values;
}

} // namespace skyvane::test
