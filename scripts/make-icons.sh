#!/usr/bin/env bash
# Renders every picture of the icon from the one drawn picture, packaging/icons/skyvane.svg: the
# PNGs of the sizes a desktop asks for (packaging/icons/skyvane-SIZE.png, with transparency),
# which the Qt windows, the menu entry and the metainfo show, and the Windows icon
# (packaging/windows/skyvane.ico: 16, 24, 32 and 48 pixels, and 256 as PNG), which the Win32
# windows and the installer show. Needs rsvg-convert (librsvg2-bin) and icotool (icoutils).
# Run it after changing the SVG and commit what it writes: the builds take the pictures as
# they are, and tests/install/icons.sh renders them again to check that they match.
#   bash scripts/make-icons.sh [FOLDER]   (into FOLDER/icons and FOLDER/windows instead)
set -euo pipefail
cd "$(dirname "$0")/../packaging"
out=${1:-.}
mkdir -p "$out/icons" "$out/windows"
sizes=(16 22 24 32 48 64 128 256)
for size in "${sizes[@]}"; do
    rsvg-convert --width "$size" --height "$size" --format png icons/skyvane.svg \
        -o "$out/icons/skyvane-$size.png"
done
icotool --create --output "$out/windows/skyvane.ico" \
    "$out/icons/skyvane-16.png" "$out/icons/skyvane-24.png" "$out/icons/skyvane-32.png" \
    "$out/icons/skyvane-48.png" --raw "$out/icons/skyvane-256.png"
echo "written: $out/icons/skyvane-{$(
    IFS=,
    echo "${sizes[*]}"
)}.png $out/windows/skyvane.ico"
