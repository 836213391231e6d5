#!/usr/bin/env bash
# Settings files as Windows editors save them, under Wine (code page 1252): in the ANSI code
# page, in UTF-8 (Notepad's default), and in UTF-8 with a byte-order mark. In each, the
# background copy replaces the target named with letters beyond ASCII by the panorama, the
# settings window shows those names as written, and an edit saved keeps the file's form: the
# mark kept, UTF-8 kept, the code page kept.
source "$(dirname "$0")/lib.sh"
: "${SKYVANE_FAST_TICK:?set SKYVANE_FAST_TICK to the test build with the short tick}"
# Wine gives a Linux name in the C locale no letters beyond ASCII at all; in C.UTF-8 it takes
# Linux names as UTF-8 and keeps the code page of the C locale, 1252.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
start_wine

cache=$(winpath "$work/cache")'\Jürgen\fall_day1.bmp'
panorama=$(winpath "$work/pictures")'\café.bmp'
target=$work/cache/Jürgen/fall_day1.bmp
picture=$work/pictures/café.bmp
mkdir -p "$(dirname "$target")" "$work/pictures"
head -c 50000 /dev/urandom >"$picture"

# in_form FORM TEXT: TEXT (UTF-8) as the settings file of that form holds it.
in_form() {
    case $1 in
    ansi) iconv -f UTF-8 -t CP1252 <<<"$2" | head -c -1 ;;
    utf8) printf '%s' "$2" ;;
    mark) printf '\xef\xbb\xbf%s' "$2" ;;
    esac
}

for form in ansi utf8 mark; do
    echo "a file in $form"
    head -c 4096 /dev/urandom >"$target"
    app=$(win_folder "$form" "$SKYVANE_FAST_TICK")
    win_background "$app"
    background=$BACKGROUND
    in_form "$form" "$cache"$'\r\n1\r\n'"$panorama"$'\r\n' >"$app/skyvane.ini"
    wait_for 30 "the update of the target named in a file in $form" \
        cmp -s "$target" "$picture"
    [[ $(ls "$work/cache") == Jürgen ]] || fail "the update made another folder: $(ls "$work/cache")"

    win_settings "$app"
    [[ $(text_of "$ID_TEXT1") == "$cache" ]] || fail "Text1 of a file in $form shows '$(text_of "$ID_TEXT1")', not '$cache'"
    [[ $(entries | head -n 1) == "$panorama" ]] || fail "List1 of a file in $form shows: $(entries)"
    click_control "$ID_TEXT3"
    wkeys "$WINDOW" End BackSpace 7
    wait_for 10 "Text3 showing 7" eval '[[ $(text_of "$ID_TEXT3") == 7 ]]'
    wkeys "$WINDOW" alt+s
    wait_exit "$SETTINGS" 20
    in_form "$form" "$cache"$'\r\n7\r\n'"$panorama"$'\r\n' >"$work/expected.ini"
    cmp -s "$app/skyvane.ini" "$work/expected.ini" ||
        fail "the save of a file in $form wrote $(od -c "$app/skyvane.ini" | head -n 4)"
    kill_now "$background"
done
echo "encodings: pass"
