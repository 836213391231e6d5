#!/usr/bin/env bash
# The package with apt, in a root of its own (an overlay over this machine's, so that the
# machine keeps nothing of it), with a user's copies running on a private X server: installed;
# upgraded to a rebuilt version, which ends the user's background copy and starts it again as
# that user in its session's environment; purged, which ends the background copy at once and
# asks the settings window to close, so that its save question comes up first. Afterwards no
# copy runs and no file of the package is left. Needs root.
#   bash tests/install/apt.sh dist/skyvane_1.0_amd64.deb
source "$(dirname "$0")/../lib/base.sh"
deb=$(realpath "${1:?give the .deb}")
[[ -f $deb ]] || fail "no package at $deb"
[[ $(id -u) -eq 0 ]] || skip "needs root: apt installs the package into a root of its own"
for tool in Xvfb xdotool unshare chroot; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
if [[ $(dpkg-query -W -f='${db:Status-Status}' skyvane 2>/dev/null) == installed ]]; then
    skip "skyvane is installed on this machine: its root would not start without it"
fi
# The mounts vanish with a mount namespace of the test's own, whatever happens.
if [[ -z ${SKYVANE_PRIVATE_MOUNTS:-} ]]; then
    unshare --mount --propagation private true 2>/dev/null || skip "cannot make a mount namespace"
    rm -rf "$work"
    trap - EXIT
    SKYVANE_PRIVATE_MOUNTS=1 exec unshare --mount --propagation private -- bash "$0" "$@"
fi

root=$work/root
mkdir -p "$root" "$work/upper" "$work/overlay-work"
mount -t overlay overlay -o "lowerdir=/,upperdir=$work/upper,workdir=$work/overlay-work" "$root" ||
    skip "cannot mount an overlay over /"
mounts+=("$root")
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount --make-rslave "$root/dev"
mount -t tmpfs tmpfs "$root/run"
mounts+=("$root/proc" "$root/dev" "$root/run")

# Whatever runs in the root when the test ends goes with it: the copies that postinst started
# are no children of the test.
in_root() {
    local entry
    for entry in /proc/[0-9]*/root; do
        [[ $(readlink "$entry" 2>/dev/null) == "$root" ]] && { entry=${entry#/proc/}; echo "${entry%/root}"; }
    done
    return 0
}
# The root is unmounted before cleanup looks through the work folder.
leave_root() {
    local pid mount i
    for pid in $(in_root); do kill -9 "$pid" 2>/dev/null; done
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
        umount -R "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}" 2>/dev/null || true
    done
    mounts=()
    cleanup
}
trap leave_root EXIT

start_xvfb
mkdir -p "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
mounts+=("$root/tmp/.X11-unix")

user=tester
chroot "$root" useradd --create-home --user-group --shell /bin/sh "$user" || fail "cannot add a user in the root"
uid=$(chroot "$root" id -u "$user")
# The user's runtime folder, as logind makes it at login.
mkdir -p "$root/run/user"
mkdir -m 0700 "$root/run/user/$uid"
chroot "$root" chown "$user:$user" "/run/user/$uid"
# as_user COMMAND... &: runs COMMAND in the root as the user, in a session's environment, as
# the process that $! names.
as_user() {
    exec chroot --userspec="$user:$user" "$root" env -i HOME="/home/$user" USER="$user" LOGNAME="$user" \
        PATH=/usr/bin:/bin LANG=C.UTF-8 DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="/run/user/$uid" \
        SKYVANE_TEST_SESSION=1 "$@"
}
steps=0
apt_in_root() {
    steps=$((steps + 1))
    DEBIAN_FRONTEND=noninteractive chroot "$root" apt-get -o DPkg::Lock::Timeout=300 -y \
        --no-install-recommends "$@" >"$work/apt-$steps.log" 2>&1 || fail "apt-get $* failed: $(cat "$work/apt-$steps.log")"
    cp "$work/apt-$steps.log" "$work/apt.log"
}
# The user's copies of the package's programs: PID and program, one a line.
copies() {
    local pid target
    for pid in $(in_root); do
        target=$(readlink "/proc/$pid/exe" 2>/dev/null) || continue
        [[ $target == "$root/usr/lib/skyvane/"* ]] || continue
        [[ $(awk '$1 == "Uid:" { print $2 }' "/proc/$pid/status") == "$uid" ]] || continue
        echo "$pid ${target#"$root"}"
    done
}
background() {
    copies | awk '$2 == "/usr/lib/skyvane/skyvane" { print $1 }'
}
window_of() {
    local w
    for w in $(xdotool search --onlyvisible --name "$2" 2>/dev/null); do
        [[ $(xdotool getwindowpid "$w" 2>/dev/null) == "$1" ]] && echo "$w"
    done
    return 0
}

cp "$deb" "$root/tmp/skyvane.deb"
apt_in_root install /tmp/skyvane.deb
[[ -x $root/usr/bin/skyvane ]] || fail "apt installed no /usr/bin/skyvane"

as_user /usr/bin/skyvane --background >"$work/background.log" 2>&1 &
started+=($!)
first=$!
wait_for 10 "the user's background copy" eval '[[ $(background) == "$first" ]]'

# An upgrade to a rebuilt version: the same files under a higher version.
dpkg-deb -R "$deb" "$work/next"
version=$(dpkg-deb --field "$deb" Version)
sed -i "s/^Version: .*/Version: $version+1/" "$work/next/DEBIAN/control"
dpkg-deb --root-owner-group -b "$work/next" "$root/tmp/skyvane-next.deb" >/dev/null
apt_in_root install /tmp/skyvane-next.deb
[[ $(chroot "$root" dpkg-query -W -f='${Version}' skyvane) == "$version+1" ]] || fail "the upgrade did not take"
! alive "$first" || fail "the upgrade left the old background copy running"
grep -qF "Skyvane: the background copy of $user runs again." "$work/apt.log" ||
    fail "the upgrade did not say it started the background copy again: $(cat "$work/apt.log")"
again=$(background)
[[ -n $again ]] || fail "no background copy of $user runs after the upgrade"
[[ $(wc -w <<<"$again") -eq 1 ]] || fail "more than one background copy runs after the upgrade: $again"
environment=$(tr '\0' '\n' <"/proc/$again/environ")
for variable in "DISPLAY=$DISPLAY" "HOME=/home/$user" SKYVANE_TEST_SESSION=1; do
    grep -qxF "$variable" <<<"$environment" || fail "the copy started again lacks $variable of its session: $environment"
done
[[ ! -e $root/run/skyvane ]] || fail "postinst left /run/skyvane behind"

# A settings window beside it, then the purge.
as_user /usr/bin/skyvane --settings >"$work/settings.log" 2>&1 &
started+=($!)
settings=$!
wait_for 15 "the settings window" eval '[[ -n $(window_of "$settings" "^Skyvane v1.0$") ]]'
printf 'the user edits\n' >"$work/marker"
apt_in_root purge skyvane
grep -qF "Skyvane: the settings window of $user was asked to close" "$work/apt.log" ||
    fail "the purge did not say it asked the settings window to close: $(cat "$work/apt.log")"
! alive "$again" || fail "the purge left the background copy running"
wait_for 10 "the save question of the settings window" eval '[[ -n $(window_of "$settings" "^Exit$") ]]'
question=$(window_of "$settings" "^Exit$" | head -n 1)
for _ in 1 2 3 4 5; do
    alive "$settings" || break
    xdotool windowfocus --sync "$question" 2>/dev/null && sleep 0.2 && xdotool key --clearmodifiers alt+n 2>/dev/null
    sleep 2
done
! alive "$settings" || fail "the settings window did not end on No to its question"
[[ -z $(copies) ]] || fail "copies are left after the purge: $(copies)"

# Nothing of the package is left in the root: the changes of apt and the copies are in the
# overlay's upper layer. The user's settings and the registry of the user's copies are the
# user's, as everything in a home is.
rm -f "$root/tmp/skyvane.deb" "$root/tmp/skyvane-next.deb"
[[ -z $(chroot "$root" dpkg-query -W -f='${db:Status-Status}' skyvane 2>/dev/null) ||
    $(chroot "$root" dpkg-query -W -f='${db:Status-Status}' skyvane) == not-installed ]] ||
    fail "dpkg still knows skyvane: $(chroot "$root" dpkg -s skyvane 2>&1)"
left=$(cd "$work/upper" && find . -path '*skyvane*' ! -path "./home/$user/*" | sort)
left+=$(cd "$root/run" && find . -mindepth 1 ! -path ./user ! -path "./user/$uid" ! -path "./user/$uid/*")
[[ -z $left ]] || fail "the purge left files of the package: $left"
echo "the user's own, left as a home is: $(cd "$root" && find "home/$user" "run/user/$uid" -path '*skyvane*' | sort | xargs)"
echo "what the maintainer scripts said:"
grep -h '^Skyvane:' "$work"/apt-*.log | sed 's/^/  /'
echo "apt: ok"
