# shellcheck shell=bash
# Sourced by the real-window tests of skyvane.exe: a private Xvfb (tests/lib/x11.sh), a private
# copy of the build's Wine prefix with its own wineserver (tests/lib/wine.sh), a fresh folder
# per copy of the program, and ways to look into its windows from outside.
export SKYVANE=${SKYVANE_EXE:?set SKYVANE_EXE to the built skyvane.exe}
source "$(dirname "${BASH_SOURCE[0]}")/../../lib/x11.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../../lib/wine.sh"
: "${INSPECT:?set INSPECT to the built win32_inspect.exe}" "${WINE_TEMPLATE:?set WINE_TEMPLATE}"

TITLE_OPEN='^Select a Panorama File$'
TITLE_UPDATE_FAILED='^Update failed\.\.\.$'

# Control ids of Form1, as its window procedure numbers them.
ID_COMMAND1=101 ID_COMMAND2=102 ID_COMMAND3=103 ID_COMMAND4=104 ID_COMMAND5=105
ID_COMMAND6=106 ID_COMMAND7=107 ID_COMMAND8=108 ID_TEXT1=201 ID_TEXT3=202 ID_LIST1=301

prefix=$work/prefix
wine_down() {
    # Ends every Wine process of this test's own prefix, and its wineserver.
    WINEPREFIX=$prefix TMPDIR=$prefix.tmp wineserver -k >/dev/null 2>&1 || true
}
trap 'wine_down; cleanup' EXIT

# start_wine [DPI]: the X server, then the prefix's wineserver and service processes on it.
start_wine() {
    wine_make_template "$WINE_TEMPLATE"
    cp -a "$WINE_TEMPLATE" "$prefix"
    start_x
    export WINEPREFIX=$prefix
    wine_tmp "$prefix"
    [[ -z ${1:-} ]] || wine_set_dpi "$1"
    wine_up "$prefix"
}

# The Windows name of a Linux path: Wine's drive Z: is the root.
winpath() {
    local path=${1//\//\\}
    echo "Z:$path"
}

# win_folder [NAME] [PROGRAM]: a fresh folder with a copy of the program; prints its path.
win_folder() {
    local folder=$work/${1:-app}
    mkdir -p "$folder"
    cp "${2:-$SKYVANE}" "$folder/skyvane.exe"
    echo "$folder"
}

# win_launch FOLDER: starts the copy in FOLDER; its PID (Wine's process, which owns its X
# windows) is LAUNCHED.
win_launch() {
    (cd "$1" && exec wine ./skyvane.exe) </dev/null >/dev/null 2>&1 &
    LAUNCHED=$!
    started+=("$LAUNCHED")
}

# win_background FOLDER: starts the first copy of a folder without a settings file, and waits
# until it has created one: by then it holds the folder's instance mutex. Sets BACKGROUND.
win_background() {
    [[ ! -e $1/skyvane.ini ]] || fail "win_background needs a folder without skyvane.ini"
    win_launch "$1"
    BACKGROUND=$LAUNCHED
    wait_for 30 "the background copy creating its settings file" test -e "$1/skyvane.ini"
}

# win_settings FOLDER: starts a copy beside a running one; sets SETTINGS and WINDOW.
win_settings() {
    win_launch "$1"
    SETTINGS=$LAUNCHED
    wait_window "$SETTINGS" "$TITLE_SETTINGS" 30
}

# wkeys WINDOW KEYS...: real key presses into a Wine window. Without a window manager the
# focus follows the pointer, so it goes over the window first.
wkeys() {
    local w=$1
    shift
    xdotool mousemove --window "$w" 3 3
    if [[ $(xdotool getwindowfocus 2>/dev/null) != "$w" ]]; then
        xdotool windowfocus --sync "$w" 2>/dev/null || true
        sleep 0.2
    fi
    xdotool key --clearmodifiers "$@"
}

# wtype WINDOW TEXT: types TEXT into the focused control of WINDOW.
wtype() {
    local w=$1
    xdotool mousemove --window "$w" 3 3
    xdotool windowfocus --sync "$w" 2>/dev/null || true
    xdotool type --delay 20 "$2"
}

# inspect WHAT TITLE...: what win32_inspect.exe sees of the window titled TITLE.
inspect() {
    wine "$INSPECT" "$@" </dev/null 2>/dev/null | tr -d '\r'
}

# control ID: the inspect line of Form1's control ID.
control() {
    inspect controls 'Skyvane v1.0' | awk -v id="$1" '$2 == id'
}

# entries: the entries of List1, one a line, then "selected N".
entries() {
    inspect entries 'Skyvane v1.0'
}

# wait_focus ID: waits until Form1's control ID has the keyboard focus.
focus_is() {
    [[ $(inspect focus 'Skyvane v1.0') == "$1" ]]
}
wait_focus() {
    wait_for 10 "the focus on control $1 (it is on $(inspect focus 'Skyvane v1.0'))" focus_is "$1"
}

# wmessage PID TITLE TEXT: waits for a message box of PID titled TITLE whose text holds TEXT
# (its static control, seen from outside); leaves its window in WINDOW, unanswered.
wmessage() {
    local pid=$1 title=$2 text=$3 shown
    wait_window "$pid" "^$title\$" 30
    shown=$(inspect controls "$title" | cut -d' ' -f8-)
    [[ $shown == *"$text"* ]] || fail "the message '$title' should say '$text'; it shows: $shown"
}

# click_message WINDOW TITLE: a click on the text of the message box titled TITLE, whose X window
# is WINDOW. The background copy's message does not take the keyboard by itself; the click
# gives it, as it would a user.
click_message() {
    local title=$2 left top width height
    read -r _ _ _ left top width height _ < <(inspect controls "$title" | awk '$1 == "Static" && NF > 7')
    [[ -n ${height:-} ]] || fail "the message '$title' shows no text: $(inspect controls "$title")"
    xdotool mousemove --window "$1" $((left + width / 2)) $((top + height / 2)) click 1
    wait_for 10 "the message '$title' taking the keyboard after a click" eval '[[ $(inspect foreground) == "$title" ]]'
}

clipboard_holds() {
    [[ $(LC_ALL=C.UTF-8 xclip -o -selection clipboard 2>/dev/null) == "$clipboard_text" ]]
}

# paste WINDOW TEXT: puts TEXT (UTF-8) on the clipboard and pastes it into the focused control
# of WINDOW with Ctrl+V, as a user would who copied it from elsewhere; xdotool cannot type
# what the X keymap lacks.
paste() {
    local w=$1 owner
    printf '%s' "$2" | LC_ALL=C.UTF-8 xclip -selection clipboard -i -quiet >/dev/null 2>&1 &
    owner=$!
    started+=("$owner")
    clipboard_text=$2
    wait_for 5 "the clipboard holding the text" clipboard_holds
    wkeys "$w" ctrl+v
    # The clipboard's owner goes once Wine has what it asked for.
    sleep 0.5
    kill_now "$owner"
}

# click_control ID: a click in the middle of Form1's control ID.
click_control() {
    local line left top width height
    line=$(control "$1")
    read -r _ _ _ left top width height _ <<<"$line"
    xdotool mousemove --window "$WINDOW" $((left + width / 2)) $((top + height / 2)) click 1
}

# text_of ID: the text Form1's control ID shows.
text_of() {
    control "$1" | cut -d' ' -f8-
}

# settings_file TARGET INTERVAL [PANORAMA...]: writes FOLDER's settings file with CR LF lines;
# FOLDER is $app.
settings_file() {
    local line
    : >"$app/skyvane.ini"
    for line in "$@"; do
        printf '%s\r\n' "$line" >>"$app/skyvane.ini"
    done
}

# click_button WINDOW TITLE CAPTION: a click on the button CAPTION ("&" left out) of the window
# titled TITLE, whose X window is WINDOW.
click_button() {
    local w=$1 title=$2 caption=$3 line left top width height
    line=$(inspect controls "$title" | while read -r class rest; do
        if [[ $class == Button && $(cut -d' ' -f7- <<<"$rest" | tr -d '&') == "$caption" ]]; then
            echo "$class $rest"
        fi
    done | head -n 1 || true)
    [[ -n $line ]] || fail "no button '$caption' in the window '$title': $(inspect controls "$title")"
    read -r _ _ _ left top width height _ <<<"$line"
    xdotool mousemove --window "$w" $((left + width / 2)) $((top + height / 2)) click 1
}
