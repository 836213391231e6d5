#!/usr/bin/env bash
# A settings file with a second name, in a folder that takes no new names (immutable, as a
# locked-down install folder would be) or keeps every name it has (append-only): its save in
# place keeps its journal in the user's own folder instead, and a copy killed in the middle of
# the rewrite leaves the next read the new file whole, with no journal left anywhere.
source "$(dirname "$0")/../../lib/base.sh"
source "$(dirname "$0")/../../lib/wine.sh"
: "${PROBE:?set PROBE to the built win32_file_probe.exe}" "${WINE_TEMPLATE:?set WINE_TEMPLATE}"
command -v chattr >/dev/null || skip "no chattr to make a folder immutable"
wine_make_template "$WINE_TEMPLATE"
prefix=$work/prefix
cp -a "$WINE_TEMPLATE" "$prefix"
trap 'chattr -i -a "$work"/sealed-* 2>/dev/null; WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1; cleanup' EXIT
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

# seal FOLDER ATTRIBUTE: the file of two names in FOLDER, which then gets ATTRIBUTE.
seal() {
    prepare "$1"
    chattr +"$2" "$1" 2>/dev/null || skip "this file system has no folder attribute $2"
    if mv "$1/second.ini" "$1/moved.ini" 2>/dev/null; then
        skip "a folder with attribute $2 still renames here (no root?)"
    fi
}

for attribute in i a; do
    # The changes a save makes there, to end the next one inside the rewrite: past the journal's
    # name and the file's growth, at its second write.
    seal "$work/sealed-$attribute-whole" "$attribute"
    [[ $(probe_save "$work/sealed-$attribute-whole" 0) == 0 ]] || fail "+$attribute: the save failed"
    cmp -s "$work/sealed-$attribute-whole/skyvane.ini" "$work/new.txt" ||
        fail "+$attribute: the save wrote something else"
    trace=$(tr -d '\r' <"$work/trace.txt")
    before_growth=${trace%%s*}
    kill_at=$((${#before_growth} + 4))
    [[ ${trace:kill_at-1:1} == w ]] || fail "+$attribute: change $kill_at of $trace is no write"

    sealed=$work/sealed-$attribute
    seal "$sealed" "$attribute"
    [[ $(probe_save "$sealed" "$kill_at") == 86 ]] || fail "+$attribute: the probe was not ended at change $kill_at"
    found=$(journals)
    [[ $found == "$prefix"/drive_c/users/*/AppData/Local/Skyvane/*.journal ]] ||
        fail "+$attribute: the journal is not in the user's folder alone: ${found:-none}"
    cmp -s "$sealed/skyvane.ini" "$work/old.txt" && fail "+$attribute: the kill came before the rewrite began"
    cmp -s "$sealed/skyvane.ini" "$work/new.txt" && fail "+$attribute: the kill came after the rewrite ended"

    wine "$PROBE" read "$(winpath "$sealed/second.ini")" >"$work/read.txt" 2>/dev/null ||
        fail "+$attribute: the read after the crash failed: $(cat "$work/read.txt")"
    cmp -s "$work/read.txt" "$work/new.txt" || fail "+$attribute: the read after the crash did not find the new file whole"
    cmp -s "$sealed/skyvane.ini" "$work/new.txt" || fail "+$attribute: the file itself is not the new file whole"
    [[ -z $(journals) ]] || fail "+$attribute: a journal is left: $(journals)"
    # An append-only folder keeps the journal's first name too, which nobody can take away.
    left=$(find "$sealed" -mindepth 1 -printf '%f\n' | grep -vxE 'second\.ini|skyvane\.ini|~skyvane-[0-9]+-j[0-9]+\.tmp' || true)
    [[ -z $left ]] || fail "+$attribute: the folder holds: $left"
    echo "+$attribute: ok (killed at change $kill_at of $trace)"
done
