#!/usr/bin/env bash
# The system's reason for a failure reaches the user in English, as every other text does,
# whatever the language of the user's Windows: the same words under a German locale as under
# an English one (Wine carries German messages, and gave them before).
source "$(dirname "$0")/../../lib/base.sh"
source "$(dirname "$0")/../../lib/wine.sh"
: "${PROBE:?set PROBE to the built win32_file_probe.exe}" "${WINE_TEMPLATE:?set WINE_TEMPLATE}"
wine_make_template "$WINE_TEMPLATE"
wine_up "$WINE_TEMPLATE"

# reason LANG: what the probe says when the panorama to copy is missing.
reason() {
    LANG=$1 LC_ALL=$1 wine "$PROBE" copy "Z:${work//\//\\}\\gone.bmp" "Z:${work//\//\\}\\target.bmp" \
        2>/dev/null | tr -d '\r' || true
}
english=$(reason C)
[[ $english == "source 0 2 "?* ]] || fail "no reason for a missing panorama under LANG=C: '$english'"
[[ $english =~ ^[[:print:]]+$ ]] || fail "the English reason holds more than plain text: '$english'"
for lang in de_DE.UTF-8 fr_FR.UTF-8; do
    said=$(reason "$lang")
    [[ $said == "$english" ]] || fail "under $lang the reason is '$said', not '$english'"
done
echo "english reasons: ok ($english)"
