#!/usr/bin/env bash
# Installs the Debian packages that a command of Skyvane needs, skipping those already there:
#   bash scripts/install-deps.sh build     building and running it (scripts/start.sh)
#   bash scripts/install-deps.sh package   building the Debian package: its Build-Depends
#                                          (scripts/build-deb.sh)
#   bash scripts/install-deps.sh [all]     both, and everything the tests call (scripts/test.sh)
# Works as root and, through sudo for apt-get alone, as a normal user. Waits while another
# package manager (a desktop's automatic updates, say) holds the lock.
set -euo pipefail
cd "$(dirname "$0")/.."
set_name=${1:-all}

# What building the program and running it from the build folder needs, and no more: a
# newcomer's first window should not wait for Wine and the compositors.
build=(g++ cmake make pkg-config qt6-base-dev libgl-dev libx11-dev libxcb1-dev libsm-dev)

# The package's Build-Depends, as debian/control names them (first of each alternative, no
# versions), with what dpkg-buildpackage takes for granted (build-essential) and its own tools.
build_depends() {
    echo build-essential dpkg-dev
    awk '/^Build-Depends:/ { on = 1; sub(/^Build-Depends:/, ""); print; next }
         on && /^[ \t]/ { print; next } { on = 0 }' debian/control |
        tr ',' '\n' | sed -e 's/|.*//' -e 's/[[(<].*//' -e 's/:any//' | xargs -n 1 |
        # debhelper-compat is a name debhelper provides, which dpkg-query does not know.
        sed 's/^debhelper-compat$/debhelper/'
}

# Everything scripts/test.sh calls, on top of the two sets above; add a package on a line of
# its own, with the test that needs it.
packages=(
    # build: the tests
    libgtest-dev
    # style: the C++ and shell checks of scripts/check-style.sh, over the files git tracks
    clang-format shellcheck git
    # benchmarks
    libxdamage-dev dbus-daemon dbus-bin
    # fuzzing
    clang libclang-rt-14-dev
    # real-window tests and screenshots
    xvfb xdotool xclip faketime x11-utils imagemagick fonts-dejavu-core
    # Debian's Liberation Sans, which the sanitizer build and the Debian package draw in
    fonts-liberation2
    # a real desktop: window managers, the GTK platform theme and the Adwaita styles, session
    # managers, screen readers
    openbox icewm fluxbox xterm wmctrl qt6-gtk-platformtheme adwaita-qt6 libsm-dev x11-session-utils
    at-spi2-core python3-pyatspi
    # the drag source that stands for a file manager in the drop tests (tests/lib/xdnd_drag.py)
    python3-xlib
    # a stand-in for GNOME's session manager on a test's own bus
    python3-dbus python3-gi
    # Wayland: headless compositors, Qt's Wayland platform, keys and the window tree
    sway weston qt6-wayland wtype jq
    # files as users have them: ACLs and extended attributes, and the file systems that the
    # tests make in loop images of their own
    acl attr e2fsprogs xfsprogs btrfs-progs
    # the crash-state test (tests/crash): a FUSE file system that logs a loop device's writes
    fuse3 libfuse3-dev
    # NTFS and exFAT through FUSE, for the file layer's FuseFileSystem test
    ntfs-3g exfat-fuse exfatprogs
    # desktop entries
    desktop-file-utils
    # the icon's pictures rendered again from its SVG, to compare (tests/install/icons.sh)
    librsvg2-bin icoutils
    # the Debian package: Debian's build tools, and the checks of the package, its metainfo
    # and its manual pages
    dpkg-dev lintian appstream man-db
    # Windows: the cross compiler and GoogleTest's sources for it, Wine to run what it builds
    # with Wine's own fonts, zip and NSIS for the downloads
    g++-mingw-w64-x86-64-posix googletest wine wine64 fonts-wine zip nsis
)

case $set_name in
build) wanted=("${build[@]}") ;;
package) mapfile -t wanted < <(build_depends) ;;
all) mapfile -t wanted < <(printf '%s\n' "${build[@]}" "${packages[@]}"; build_depends) ;;
*)
    echo "usage: install-deps.sh [build|package|all]" >&2
    exit 2
    ;;
esac

missing=()
for package in $(printf '%s\n' "${wanted[@]}" | sort -u); do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    # A package whose triggers have not run yet is unpacked and configured: it is there.
    [[ $status == installed || $status == triggers-pending || $status == triggers-awaited ]] ||
        missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
apt=(apt-get)
if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install ${missing[*]}" >&2; exit 1; }
    apt=(sudo apt-get)
fi
export DEBIAN_FRONTEND=noninteractive
# apt-get waits for dpkg's lock by itself when given a timeout; the lock of the package lists
# it does not wait for, so a refused update is tried again for as long.
lock_wait=900
"${apt[@]}" -o DPkg::Lock::Timeout=$lock_wait update -qq 2>"${TMPDIR:-/tmp}/install-deps.$$" || {
    for _ in $(seq $((lock_wait / 5))); do
        grep -q 'Could not get lock' "${TMPDIR:-/tmp}/install-deps.$$" || break
        echo "install-deps: another package manager is running; waiting" >&2
        sleep 5
        "${apt[@]}" update -qq 2>"${TMPDIR:-/tmp}/install-deps.$$" && break
    done
}
if [[ -s ${TMPDIR:-/tmp}/install-deps.$$ ]]; then cat "${TMPDIR:-/tmp}/install-deps.$$" >&2; fi
rm -f "${TMPDIR:-/tmp}/install-deps.$$"
"${apt[@]}" -o DPkg::Lock::Timeout=$lock_wait install -y -qq --no-install-recommends "${missing[@]}"
