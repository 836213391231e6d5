# shellcheck shell=bash
# Wine for the tests of the Windows build. Sourced by tests/lib/wine-run.sh, through which CTest
# runs every cross-built test program, and by the real-window tests of skyvane.exe.
#
# A prefix is made once per build folder (and again when Wine or this file changes): Wine's own
# fonts and the Liberation Sans that the repository pins copied in, Arial mapped to Liberation
# Sans, 96 dpi, no crash dialog, no Mono or Gecko download. Each window test copies it (well
# under a second) and runs its own wineserver there.

wine_lib_folder=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
wine_repo=$(cd "$wine_lib_folder/../.." && pwd)

# The locale fixes GetACP: code page 1252 for C and English.
export LANG=C LC_ALL=C WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" WINEARCH=win64

# wine_quiet COMMAND...: runs a Wine command with no pipe (nor lock) for the service processes to
# inherit; they would keep whoever reads its output (CTest, a $(...)) waiting for them.
wine_quiet() {
    "$@" </dev/null >/dev/null 2>&1 9>&-
}

# wine_tmp PREFIX: Wine keeps its server's socket in a folder it makes in TMPDIR (wine-XXXXXX)
# and writes that folder's name into the prefix, so every Wine command of one prefix must see
# the same TMPDIR; beside the prefix, the folder goes with it rather than staying in /tmp.
wine_tmp() {
    export TMPDIR=$1.tmp
    mkdir -p "$TMPDIR"
}

wine_stamp() {
    { wine --version; sha256sum "$wine_lib_folder/wine.sh"; } 2>/dev/null | sha256sum | cut -c1-16
}

# wine_make_template FOLDER: makes the prefix FOLDER unless a current one is there.
wine_make_template() {
    local folder=$1 stamp
    stamp=$(wine_stamp)
    mkdir -p "$(dirname "$folder")"
    (
        flock 9
        [[ -f $folder/.skyvane-stamp && $(cat "$folder/.skyvane-stamp") == "$stamp" ]] && exit 0
        rm -rf "$folder"
        # The template's own prefix, for this subshell alone.
        # shellcheck disable=SC2030
        export WINEPREFIX=$folder
        mkdir -p "$folder"
        wine_tmp "$folder"
        wine_quiet wineserver -p || true
        wine_quiet wine wineboot --init
        local fonts=$folder/drive_c/windows/Fonts
        mkdir -p "$fonts"
        cp /usr/share/wine/fonts/* "$fonts"/ 2>/dev/null || true
        cp "$wine_repo"/third_party/liberation-sans-*/*.ttf "$fonts"/ 2>/dev/null || true
        local reg=$folder/skyvane.reg
        cat >"$reg" <<'REG'
REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes]
"Arial"="Liberation Sans"
"MS Shell Dlg"="Liberation Sans"
"MS Shell Dlg 2"="Liberation Sans"
"Tahoma"="Liberation Sans"

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Arial"="Liberation Sans"

[HKEY_CURRENT_USER\Control Panel\Desktop]
"LogPixels"=dword:00000060

[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts]
"LogPixels"=dword:00000060

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\Software\Wine\Drivers]
"Audio"=""
REG
        wine_quiet wine regedit /S "$reg" || true
        # The registry reaches the disk when the prefix's wineserver ends.
        wine_quiet wineserver -k || true
        wine_quiet wineserver -w || true
        echo "$stamp" >"$folder/.skyvane-stamp"
    ) 9>"$folder.lock"
}

# wine_up PREFIX: makes sure PREFIX has a wineserver whose service processes hold no pipe of
# ours. A server that was already up is left as it is.
wine_up() {
    # shellcheck disable=SC2031 # the template's prefix was set in a subshell, and stays there
    export WINEPREFIX=$1
    wine_tmp "$1"
    (
        flock 9
        # -p: the server outlives a test program by a while, so the next one finds it up.
        if wine_quiet wineserver -p30; then
            wine_quiet wine wineboot
        fi
    ) 9>"$1.up.lock"
}

# wine_set_dpi DPI: the screen's dots per inch in the prefix in use (before its server starts).
wine_set_dpi() {
    local hex
    hex=$(printf '%08x' "$1")
    local reg=$WINEPREFIX/dpi.reg
    cat >"$reg" <<REG
REGEDIT4

[HKEY_CURRENT_USER\\Control Panel\\Desktop]
"LogPixels"=dword:$hex

[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Hardware Profiles\\Current\\Software\\Fonts]
"LogPixels"=dword:$hex
REG
    wine_quiet wine regedit /S "$reg"
}
