#!/usr/bin/env bash
# Settings files that no one would write by hand: neither copy crashes or hangs; each loads what
# it can and goes on.
source "$(dirname "$0")/../lib/x11.sh"
start_x
title=$TITLE_SETTINGS

make_binary() { head -c 65536 /dev/urandom >"$1"; printf '\0\0\0\r\n\0x\r\n' >>"$1"; }
make_long_line() { { printf '/t.bmp\r\n10\r\n'; head -c 10485760 /dev/zero | tr '\0' x; printf '\r\nlast\r\n'; } >"$1"; }
make_many_entries() { { printf '/t.bmp\r\n10\r\n'; seq -f '/pictures/panorama %g.bmp' 100000 | sed 's/$/\r/'; } >"$1"; }
make_bad_encoding() { printf '/t\xff\xfe.bmp\r\n1\xc3\r\n/p/\x80\x81.bmp\r\n\xed\xa0\x80\r\n' >"$1"; }
make_folder() { mkdir "$1"; }

for kind in binary long_line many_entries bad_encoding folder; do
    app=$(new_folder "$kind")
    "make_$kind" "$app/skyvane.ini"
    start_background "$app"
    background=$BACKGROUND
    alive "$background" || fail "$kind: the background copy ended"
    launch "$app"
    settings=$LAUNCHED
    if [[ $kind == folder ]]; then
        wait_window "$settings" "$TITLE_ERROR" 20 # the file cannot be read
        keys "$WINDOW" Return
    fi
    wait_window "$settings" "$title" 20
    press_until_exit "$settings" "$WINDOW" alt+c
    alive "$background" || fail "$kind: the background copy ended"
    kill_now "$background"
done
echo "bad_settings: ok"
