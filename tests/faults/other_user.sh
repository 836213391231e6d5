#!/usr/bin/env bash
# A copy run by another local user from the same folder neither takes our copies for its own
# nor makes ours believe that a copy runs.
source "$(dirname "$0")/../lib/x11.sh"
[[ $(id -u) -eq 0 ]] || skip "needs root to run a copy as another user"
command -v setpriv >/dev/null || skip "needs setpriv"
setpriv --reuid=nobody --regid=nogroup --clear-groups /bin/true 2>/dev/null ||
    skip "the user nobody cannot run programs here"
start_x
title=$TITLE_SETTINGS
chmod 755 "$work"
app=$(new_folder)
chmod 755 "$app"

# Theirs: nobody, with its own runtime folder and its own idea of home.
launch_theirs() {
    (cd "$app" && exec setpriv --reuid=nobody --regid=nogroup --clear-groups \
        env -u XDG_RUNTIME_DIR HOME=/nonexistent ./skyvane) &
    LAUNCHED=$!
    started+=("$LAUNCHED")
}

launch "$app"
ours=$LAUNCHED
stays_hidden "$ours" "our first copy"
launch_theirs
theirs=$LAUNCHED
stays_hidden "$theirs" "their copy, started beside ours,"
launch "$app"
wait_window "$LAUNCHED" "$title" # ours still sees our own copy
kill_now "$LAUNCHED"
kill_now "$ours"

launch "$app"
stays_hidden "$LAUNCHED" "our copy, started beside only theirs,"
echo "other_user: ok"
