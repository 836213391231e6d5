#!/usr/bin/env bash
# Makes every picture of the icon from the one drawn picture, packaging/skyvane.png (32 x 32,
# 16 colours): the sizes a desktop asks for, a scalable SVG of the same pixels, and the pixel
# table the program builds its window icon from without any image decoder. Needs ImageMagick.
# Run it after changing skyvane.png, and commit what it writes.
set -euo pipefail
cd "$(dirname "$0")/../packaging"
for size in 16 22 24 48 64 128 256; do
    convert skyvane.png -filter point -resize "${size}x${size}" "icons/skyvane-$size.png"
done

pixels=$(convert skyvane.png -depth 8 txt:- | awk 'NR > 1 {
    split($1, at, "[,:]"); print at[1], at[2], substr($3, 2, 6) }')
{
    echo '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 32 32" shape-rendering="crispEdges">'
    echo "$pixels" | awk '{ printf "<rect x=\"%d\" y=\"%d\" width=\"1\" height=\"1\" fill=\"#%s\"/>\n", $1, $2, $3 }'
    echo '</svg>'
} >icons/skyvane.svg

{
    echo '#pragma once'
    echo '// Written by scripts/make-icons.sh from packaging/skyvane.png; do not edit.'
    echo '#include <cstdint>'
    echo 'namespace skyvane::windows::icon {'
    echo 'inline constexpr int size = 32;'
    echo '// One 0xRRGGBB value a pixel, row by row from the top left.'
    echo 'inline constexpr std::uint32_t pixels[size * size] = {'
    echo "$pixels" | awk '{ printf "0x%s,%s", $3, (NR % 8 == 0 ? "\n" : " ") }'
    echo '};'
    echo '} // namespace skyvane::windows::icon'
} >../src/ui/icon_pixels.h
echo "written: packaging/icons/*, src/ui/icon_pixels.h"
