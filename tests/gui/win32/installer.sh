#!/usr/bin/env bash
# The Windows downloads: scripts/build-windows.sh run twice gives the same bytes, the README
# for Windows users is plain ASCII with CR LF, and the installer under Wine installs for the
# user alone (silently, /S), makes its shortcuts and its uninstall entry (with its publisher and
# pages), keeps the choice of starting at login across a reinstall, starts a background
# copy again when a reinstall ended one, and its uninstaller ends the copies of its folder (a
# settings copy after its save question, a copy started by the folder's short 8.3 name too)
# and no other, keeping skyvane.ini unless asked to remove it. Judged by files, registry keys
# and processes; wine's exit codes say nothing about an installer.
source "$(dirname "$0")/lib.sh"
command -v makensis >/dev/null || skip "makensis (Debian's nsis) is not installed"
repo=$(cd "$(dirname "$0")/../../.." && pwd)

echo "two builds"
SOURCE_DATE_EPOCH=$(git -C "$repo" log -1 --format=%ct 2>/dev/null || echo 1700000000)
export SOURCE_DATE_EPOCH
for build in one two; do
    SKYVANE_WINDOWS_BUILD=$work/$build/build SKYVANE_DIST=$work/$build/dist \
        bash "$repo/scripts/build-windows.sh" >"$work/$build.log" 2>&1 ||
        fail "scripts/build-windows.sh failed: $(tail -n 20 "$work/$build.log")"
done
for file in skyvane-1.0-setup.exe skyvane-1.0-windows.zip; do
    [[ -s $work/one/dist/$file ]] || fail "the build made no $file"
    cmp "$work/one/dist/$file" "$work/two/dist/$file" || fail "two builds made different $file"
done
setup=$work/one/dist/skyvane-1.0-setup.exe
stage=$work/one/build/zip/skyvane-1.0

readme=$(unzip -p "$work/one/dist/skyvane-1.0-windows.zip" skyvane-1.0/README.txt | od -An -v -tx1)
[[ -n $readme ]] || fail "the zip holds no README.txt"
! tr -s ' ' '\n' <<<"$readme" | grep -qE '^[89a-f][0-9a-f]$' || fail "README.txt is not ASCII alone"
[[ $(unzip -p "$work/one/dist/skyvane-1.0-windows.zip" skyvane-1.0/README.txt | grep -c $'[^\r]$') -eq 0 ]] ||
    fail "every line of README.txt should end in CR LF"

start_wine
user=$WINEPREFIX/drive_c/users/$(id -un)
winuser="C:\\users\\$(id -un)"
menu="$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
folder=$user/AppData/Local/Programs/Skyvane
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Skyvane'

# run_setup ARGUMENTS...: runs the installer and waits until it has ended.
run_setup() {
    (exec wine "$setup" "$@") </dev/null >/dev/null 2>&1 &
    local pid=$!
    started+=("$pid")
    wait_exit "$pid" 120
}
# registry VALUE: the value of the uninstall entry, or nothing.
registry() {
    wine reg query "$key" /v "$1" </dev/null 2>/dev/null | tr -d '\r' | awk -v v="$1" '$1 == v { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'
}
# copies: the PIDs of the running copies (each has its Form1 window, shown or hidden).
copies() {
    local w
    for w in $(xdotool search --name "$TITLE_SETTINGS" 2>/dev/null); do
        xdotool getwindowpid "$w" 2>/dev/null || true
    done | sort -u
}
# hidden_copy_besides PIDS...: waits for a copy with no settings window that is none of PIDS;
# sets HIDDEN.
hidden_copy_besides() {
    local known=" $* " pid
    new_hidden() {
        for pid in $(copies); do
            [[ $known == *" $pid "* ]] && continue
            [[ -z $(windows_of "$pid" "$TITLE_SETTINGS") ]] && HIDDEN=$pid && return 0
        done
        return 1
    }
    wait_for 30 "a hidden copy besides $*" new_hidden
    started+=("$HIDDEN")
}
# settings_copy_besides PIDS...: waits for a settings window of none of PIDS; sets SETTINGS.
settings_copy_besides() {
    local known=" $* " w pid
    new_settings() {
        for w in $(xdotool search --onlyvisible --name "$TITLE_SETTINGS" 2>/dev/null); do
            pid=$(xdotool getwindowpid "$w")
            [[ $known == *" $pid "* ]] || { SETTINGS=$pid WINDOW=$w; return 0; }
        done
        return 1
    }
    wait_for 30 "a settings window besides $*" new_settings
    started+=("$SETTINGS")
}
# wine_start LINK: opens a shortcut as Explorer would.
wine_start() {
    (exec wine start /unix "$1") </dev/null >/dev/null 2>&1 &
    started+=("$!")
}

echo "silent install"
run_setup /S
for file in skyvane.exe uninstall.exe README.txt LICENSE.txt LICENSE-mingw-w64.txt; do
    [[ -s $folder/$file ]] || fail "the install should put $file into %LOCALAPPDATA%\\Programs\\Skyvane"
done
cmp -s "$folder/skyvane.exe" "$stage/skyvane.exe" || fail "the installed skyvane.exe is not the one built"
cmp -s "$folder/README.txt" "$stage/README.txt" || fail "the installed README.txt is not the zip's"
[[ ! -e $folder/skyvane.ini ]] || fail "the install should make no settings file"
[[ -s $menu/Skyvane.lnk ]] || fail "no Start-menu shortcut: $(ls "$menu")"
[[ -s $menu/StartUp/Skyvane.lnk ]] || fail "no shortcut in the Startup folder: $(ls "$menu/StartUp")"
[[ $(registry DisplayName) == Skyvane ]] || fail "the uninstall entry should be under HKCU: $(wine reg query "$key" 2>&1)"
[[ $(registry UninstallString) == "\"$winuser\\AppData\\Local\\Programs\\Skyvane\\uninstall.exe\"" ]] ||
    fail "the uninstall entry names $(registry UninstallString)"
[[ $(registry InstallLocation) == "$winuser\\AppData\\Local\\Programs\\Skyvane" ]] ||
    fail "the uninstall entry's folder is $(registry InstallLocation)"
while IFS='|' read -r name value; do
    [[ $(registry "$name") == "$value" ]] || fail "the uninstall entry's $name is '$(registry "$name")', not '$value'"
done <<'ENTRY'
Publisher|The Skyvane developers
URLInfoAbout|https://github.com/skyvane/skyvane
HelpLink|https://github.com/skyvane/skyvane/issues
StartAtLogin|0x1
ENTRY

echo "a reinstall keeps the choice of starting at login"
cp "$menu/StartUp/Skyvane.lnk" "$work/startup.lnk"
# Each row: what the last install recorded (or "none", an install that recorded nothing), whether
# its Startup shortcut is there, and whether the reinstall puts one there.
while read -r recorded shortcut expected; do
    if [[ $recorded == none ]]; then
        wine reg delete "$key" /v StartAtLogin /f </dev/null >/dev/null 2>&1
    else
        wine reg add "$key" /v StartAtLogin /t REG_DWORD /d "$recorded" /f </dev/null >/dev/null 2>&1
    fi
    [[ $shortcut == yes ]] && cp "$work/startup.lnk" "$menu/StartUp/Skyvane.lnk"
    [[ $shortcut == no ]] && rm -f "$menu/StartUp/Skyvane.lnk"
    run_setup /S
    case $expected in
    yes) [[ -s $menu/StartUp/Skyvane.lnk && $(registry StartAtLogin) == 0x1 ]] ;;
    no) [[ ! -e $menu/StartUp/Skyvane.lnk && $(registry StartAtLogin) == 0x0 ]] ;;
    esac || fail "recorded $recorded, shortcut $shortcut: the reinstall should start at login: $expected" \
        "(recorded now: $(registry StartAtLogin), Startup folder: $(ls "$menu/StartUp"))"
done <<'ROWS'
0 no no
none no no
none yes yes
1 yes yes
ROWS

echo "the shortcuts"
# The Startup folder's shortcut starts the hidden copy alone.
wine_start "$menu/StartUp/Skyvane.lnk"
hidden_copy_besides
first=$HIDDEN
wait_for 30 "the settings file made by the hidden copy" test -e "$folder/skyvane.ini"
stays_hidden "$first" "the copy started from the Startup folder"
kill_now "$first"
# The Start menu's shortcut, with no copy running, opens the settings window and starts the
# background copy as well.
wine_start "$menu/Skyvane.lnk"
settings_copy_besides
hidden_copy_besides "$SETTINGS"
background=$HIDDEN
wkeys "$WINDOW" alt+c
wait_exit "$SETTINGS" 20

echo "a reinstall over the running background copy"
cp "$folder/skyvane.ini" "$work/saved.ini"
run_setup /S
wait_exit "$background" 30
hidden_copy_besides "$background"
background=$HIDDEN
cmp -s "$folder/skyvane.ini" "$work/saved.ini" || fail "the reinstall changed the settings file"
[[ -s $menu/StartUp/Skyvane.lnk ]] || fail "the reinstall lost the Startup shortcut"

echo "the uninstaller ends the copies of its folder"
other=$(win_folder other)
win_background "$other"
survivor=$BACKGROUND
(cd "$folder" && exec wine ./skyvane.exe) </dev/null >/dev/null 2>&1 &
started+=("$!")
settings_copy_besides "$survivor" "$background"
click_control "$ID_TEXT3"
wkeys "$WINDOW" End BackSpace BackSpace 7
wait_for 10 "Text3 showing 7" eval '[[ $(text_of "$ID_TEXT3") == 7 ]]'
(exec wine "$folder/uninstall.exe" /S) </dev/null >/dev/null 2>&1 &
started+=("$!")
wmessage "$SETTINGS" Exit "Do you want to save changes?"
click_button "$WINDOW" Exit Yes
wait_exit "$SETTINGS" 30
wait_exit "$background" 30
wait_for 60 "the uninstaller removing the program" eval '[[ ! -e $folder/skyvane.exe && ! -e $folder/uninstall.exe ]]'
wait_for 30 "the uninstaller removing the uninstall entry" eval '[[ -z $(registry DisplayName) ]]'
[[ $(sed -n 2p "$folder/skyvane.ini") == $'7\r' ]] ||
    fail "the settings copy's Yes should have saved, and the uninstaller kept skyvane.ini: $(ls -la "$folder")"
for file in README.txt LICENSE.txt LICENSE-mingw-w64.txt; do
    [[ ! -e $folder/$file ]] || fail "the uninstaller left $file"
done
[[ ! -e $menu/Skyvane.lnk && ! -e $menu/StartUp/Skyvane.lnk ]] || fail "the uninstaller left the shortcuts"
alive "$survivor" || fail "the uninstaller ended a copy of another folder"

echo "a copy started by the short name, and the settings removed on request"
long="$winuser\\AppData\\Local\\Programs\\SkyvaneBackdrop"
run_setup /S "/D=$long"
folder="$user/AppData/Local/Programs/SkyvaneBackdrop"
[[ -s $folder/skyvane.exe ]] || fail "/D= should install into $long"
short=$(inspect short "$long\\skyvane.exe")
[[ -n $short && $short != "$long\\skyvane.exe" ]] || fail "no short name for $long\\skyvane.exe: '$short'"
(exec wine "$short") </dev/null >/dev/null 2>&1 &
started+=("$!")
hidden_copy_besides "$survivor"
background=$HIDDEN
wait_for 30 "the settings file made by the copy started as $short" test -e "$folder/skyvane.ini"
(exec wine "$folder/uninstall.exe" /S /REMOVESETTINGS) </dev/null >/dev/null 2>&1 &
started+=("$!")
wait_exit "$background" 30
wait_for 60 "the uninstaller removing the folder, settings and all" eval '[[ ! -e $folder ]]'
alive "$survivor" || fail "the uninstaller ended a copy of another folder"
echo "installer: pass"
