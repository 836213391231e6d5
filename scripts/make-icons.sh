#!/usr/bin/env bash
# Makes every picture of the icon from the one drawn picture, packaging/skyvane.png (32 x 32,
# 16 colours): the sizes a desktop asks for and a scalable SVG of the same pixels. The windows
# build their icon from skyvane.png itself. Needs ImageMagick. Run it after changing
# skyvane.png, and commit what it writes; running it again on the same picture writes the same
# bytes (no dates or times go into the PNGs).
set -euo pipefail
cd "$(dirname "$0")/../packaging"
for size in 16 22 24 48 64 128 256; do
    convert skyvane.png -filter point -resize "${size}x${size}" \
        -define png:exclude-chunks=date,time +set date:create +set date:modify \
        "icons/skyvane-$size.png"
done

pixels=$(convert skyvane.png -depth 8 txt:- | awk 'NR > 1 {
    split($1, at, "[,:]"); print at[1], at[2], substr($3, 2, 6) }')
{
    echo '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 32 32" shape-rendering="crispEdges">'
    echo "$pixels" | awk '{ printf "<rect x=\"%d\" y=\"%d\" width=\"1\" height=\"1\" fill=\"#%s\"/>\n", $1, $2, $3 }'
    echo '</svg>'
} >icons/skyvane.svg
echo "written: packaging/icons/*"
