#!/usr/bin/env bash
# The committed pictures of the icon are what packaging/icons/skyvane.svg renders to: each PNG
# of the desktop's sizes and each picture in the Windows icon, rendered again here
# (scripts/make-icons.sh) and compared pixel for pixel. Every picture has its own size, with
# transparent corners around an opaque tile, and the SVG is drawn, not a grid of pixels.
source "$(dirname "$0")/../lib/base.sh"
repo=$(cd "$(dirname "$0")/../.." && pwd)
for tool in rsvg-convert icotool compare identify; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps.sh brings it)"
done
svg=$repo/packaging/icons/skyvane.svg
[[ $(grep -c '<rect' "$svg") -lt 10 && $(wc -c <"$svg") -lt 8000 ]] ||
    fail "skyvane.svg is not a drawing: $(grep -c '<rect' "$svg") rectangles, $(wc -c <"$svg") bytes"

mkdir -p "$work/out/icons"
cp "$svg" "$work/out/icons/"
bash "$repo/scripts/make-icons.sh" "$work/out" >/dev/null
# same_picture A B: the same pixels, transparency too (a newer librsvg may write other bytes).
same_picture() {
    cmp -s "$1" "$2" && return 0
    local differ
    differ=$(compare -metric AE "$1" "$2" null: 2>&1) || true
    [[ $differ == 0 ]]
}
for size in 16 22 24 32 48 64 128 256; do
    committed=$repo/packaging/icons/skyvane-$size.png
    [[ -f $committed ]] || fail "packaging/icons/skyvane-$size.png is missing"
    same_picture "$committed" "$work/out/icons/skyvane-$size.png" ||
        fail "packaging/icons/skyvane-$size.png is not what skyvane.svg renders to: run scripts/make-icons.sh"
    [[ $(identify -format '%w %h' "$committed") == "$size $size" ]] ||
        fail "skyvane-$size.png is $(identify -format '%w x %h' "$committed"), not $size x $size"
    corner=$(identify -format '%[fx:p{0,0}.a] %[fx:p{w/2,h/2}.a]' "$committed")
    [[ $corner == "0 1" ]] || fail "skyvane-$size.png should be clear in the corner and opaque in the middle: alpha $corner"
done

# The Windows icon: the same pictures, one per size.
listed=$(icotool --list "$repo/packaging/windows/skyvane.ico" | sed -n 's/.*--width=\([0-9]*\).*--bit-depth=\([0-9]*\).*/\1:\2/p' | xargs)
[[ $listed == "16:32 24:32 32:32 48:32 256:32" ]] || fail "skyvane.ico holds $listed, not 16, 24, 32, 48 and 256 with transparency"
mkdir -p "$work/ico"
icotool --extract --output "$work/ico" "$repo/packaging/windows/skyvane.ico"
for size in 16 24 32 48 256; do
    picture=$(find "$work/ico" -name "*_${size}x${size}x32.png" | head -n 1)
    [[ -n $picture ]] || fail "skyvane.ico has no $size x $size picture"
    same_picture "$picture" "$work/out/icons/skyvane-$size.png" ||
        fail "the $size x $size picture of skyvane.ico is not what skyvane.svg renders to: run scripts/make-icons.sh"
done
echo "icons: ok"
