#!/usr/bin/env bash
# A settings file with a second name, in a folder that takes no new names (immutable, as a
# locked-down install folder would be): its save in place keeps its journal in the user's own
# folder instead, and a copy killed in the middle of the rewrite leaves the next read the new
# file whole, with no journal left anywhere.
source "$(dirname "$0")/../../lib/base.sh"
source "$(dirname "$0")/../../lib/wine.sh"
: "${PROBE:?set PROBE to the built win32_file_probe.exe}" "${WINE_TEMPLATE:?set WINE_TEMPLATE}"
command -v chattr >/dev/null || skip "no chattr to make a folder immutable"
wine_make_template "$WINE_TEMPLATE"
prefix=$work/prefix
cp -a "$WINE_TEMPLATE" "$prefix"
sealed=$work/sealed
trap 'chattr -i "$sealed" 2>/dev/null; WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1; cleanup' EXIT
wine_up "$prefix"

winpath() {
    local path=${1//\//\\}
    echo "Z:$path"
}
# probe_save FOLDER K: saves new.txt over FOLDER/skyvane.ini, ended before the K-th change.
probe_save() {
    local code=0
    wine "$PROBE" save "$(winpath "$1/skyvane.ini")" "$(winpath "$work/new.txt")" "$2" \
        "$(winpath "$work/trace.txt")" >/dev/null 2>&1 || code=$?
    echo "$code"
}
# A file of two names, holding old.txt.
prepare() {
    mkdir -p "$1"
    cp "$work/old.txt" "$1/skyvane.ini"
    ln "$1/skyvane.ini" "$1/second.ini"
}
journals() {
    find "$sealed" "$prefix/drive_c/users" -name '*.journal' 2>/dev/null
}

for i in $(seq 1 6000); do printf 'C:\\panoramas\\old_%d.bmp\r\n' "$i"; done >"$work/old.txt"
for i in $(seq 1 9000); do printf 'C:\\panoramas\\new_%d.bmp\r\n' "$i"; done >"$work/new.txt"

prepare "$work/open"
[[ $(probe_save "$work/open" 0) == 0 ]] || fail "the save in an open folder failed"
trace=$(tr -d '\r' <"$work/trace.txt")
cmp -s "$work/open/skyvane.ini" "$work/new.txt" || fail "the save in an open folder wrote something else"
# Into the rewrite: past the journal's name and the file's growth, before its last write.
prefix_of_trace=${trace%%r*}
kill_at=$((${#prefix_of_trace} + 5))
[[ ${trace:kill_at-1:1} == w ]] || fail "change $kill_at of $trace is no write to the file"

prepare "$sealed"
chattr +i "$sealed" 2>/dev/null || skip "this file system has no immutable folders"
touch "$sealed/new-name" 2>/dev/null && skip "an immutable folder still takes new names here (no root?)"
[[ $(probe_save "$sealed" "$kill_at") == 86 ]] || fail "the probe was not ended at change $kill_at"
found=$(journals)
[[ $found == "$prefix"/drive_c/users/*/AppData/Local/Skyvane/*.journal ]] ||
    fail "the journal is not in the user's folder alone: ${found:-none}"
cmp -s "$sealed/skyvane.ini" "$work/old.txt" && fail "the kill came before the rewrite began"
cmp -s "$sealed/skyvane.ini" "$work/new.txt" && fail "the kill came after the rewrite ended"

wine "$PROBE" read "$(winpath "$sealed/second.ini")" >"$work/read.txt" 2>/dev/null ||
    fail "the read after the crash failed: $(cat "$work/read.txt")"
cmp -s "$work/read.txt" "$work/new.txt" || fail "the read after the crash did not find the new file whole"
cmp -s "$sealed/skyvane.ini" "$work/new.txt" || fail "the file itself is not the new file whole"
[[ -z $(journals) ]] || fail "a journal is left: $(journals)"
[[ $(find "$sealed" -mindepth 1 -printf '%f\n' | sort | tr '\n' ' ') == "second.ini skyvane.ini " ]] ||
    fail "the sealed folder holds: $(ls "$sealed")"
echo "sealed folder: ok (killed at change $kill_at of $trace)"
