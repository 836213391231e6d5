#!/usr/bin/env bash
# Symbolic links as a Windows program meets them under Wine (which shows a Linux link as the
# file it names, and cannot make a Windows one): a link stays a link, the file it names gets the
# new content, a link to the panorama itself leaves the panorama whole, a linked settings file
# is saved through its link, and a link to a file on another file system is updated there.
source "$(dirname "$0")/../../lib/base.sh"
source "$(dirname "$0")/../../lib/wine.sh"
: "${PROBE:?set PROBE to the built win32_file_probe.exe}" "${WINE_TEMPLATE:?set WINE_TEMPLATE}"
wine_make_template "$WINE_TEMPLATE"
wine_up "$WINE_TEMPLATE"

winpath() {
    local path=${1//\//\\}
    echo "Z:$path"
}
probe() {
    local said
    said=$(wine "$PROBE" "$1" "$(winpath "$2")" "$3" 2>/dev/null | tr -d '\r') || true
    [[ $said == ok ]] || fail "$1 $2 $3: $said"
}
still_link() {
    [[ -L $1 && $(readlink "$1") == "$2" ]] || fail "$1 is no longer a link to $2: $(ls -l "$1")"
}
only() {
    local folder=$1 left
    shift
    left=$(find "$folder" -mindepth 1 -maxdepth 1 -printf '%f\n' | grep -vxF "$(printf '%s\n' "$@")" || true)
    [[ -z $left ]] || fail "left in $folder: $left"
}

mkdir -p "$work/cache" "$work/real" "$work/pictures" "$work/app" "$work/settings"
head -c 300000 /dev/urandom >"$work/pictures/sky.bmp"
cp "$work/pictures/sky.bmp" "$work/sky.kept"

# A target that is a link to a file in another folder.
echo old >"$work/real/backdrop.bmp"
ln -s ../real/backdrop.bmp "$work/cache/fall_day1.bmp"
probe copy "$work/pictures/sky.bmp" "$(winpath "$work/cache/fall_day1.bmp")"
still_link "$work/cache/fall_day1.bmp" ../real/backdrop.bmp
cmp -s "$work/real/backdrop.bmp" "$work/pictures/sky.bmp" || fail "the linked file was not updated"
only "$work/cache" fall_day1.bmp
only "$work/real" backdrop.bmp

# A target that is a link to the panorama itself.
ln -s ../pictures/sky.bmp "$work/cache/self.bmp"
probe copy "$work/pictures/sky.bmp" "$(winpath "$work/cache/self.bmp")"
still_link "$work/cache/self.bmp" ../pictures/sky.bmp
cmp -s "$work/pictures/sky.bmp" "$work/sky.kept" || fail "the panorama changed or went"
only "$work/pictures" sky.bmp

# A settings file that is a link, saved.
printf 'old\r\n' >"$work/settings/skyvane.ini"
ln -s ../settings/skyvane.ini "$work/app/skyvane.ini"
probe write "$work/app/skyvane.ini" "saved through the link"
still_link "$work/app/skyvane.ini" ../settings/skyvane.ini
[[ $(cat "$work/settings/skyvane.ini") == "saved through the link" ]] ||
    fail "the linked settings file holds: $(cat "$work/settings/skyvane.ini")"
only "$work/app" skyvane.ini
only "$work/settings" skyvane.ini

# A link to a file on another file system (another drive, for Windows).
other=$(mktemp -d -p /dev/shm 2>/dev/null) || skip "no /dev/shm for another file system"
trap 'rm -rf "$other"; cleanup' EXIT
if [[ $(stat -c %d "$other") == $(stat -c %d "$work") ]]; then
    skip "the test's folder and /dev/shm are one file system here"
fi
echo old >"$other/backdrop.bmp"
ln -s "$other/backdrop.bmp" "$work/cache/elsewhere.bmp"
probe copy "$work/pictures/sky.bmp" "$(winpath "$work/cache/elsewhere.bmp")"
still_link "$work/cache/elsewhere.bmp" "$other/backdrop.bmp"
cmp -s "$other/backdrop.bmp" "$work/pictures/sky.bmp" || fail "the file on the other file system was not updated"
only "$other" backdrop.bmp
only "$work/cache" fall_day1.bmp self.bmp elsewhere.bmp
echo "links: ok"
