#!/usr/bin/env bash
# Installs the Debian packages that building and testing Skyvane need, skipping those already
# there. Works as root and, through sudo for apt-get alone, as a normal user.
set -euo pipefail

packages=(
    # build
    g++ cmake make pkg-config qt6-base-dev libgl-dev libx11-dev libgtest-dev fonts-liberation2
    # benchmarks
    libxdamage-dev dbus-daemon dbus-bin
    # fuzzing
    clang libclang-rt-14-dev
    # real-window tests and screenshots
    xvfb xdotool xclip faketime x11-utils imagemagick fonts-dejavu-core
    # a real desktop: window manager, GTK platform theme
    openbox wmctrl qt6-gtk-platformtheme libsm-dev
    # Wayland: a headless compositor, Qt's Wayland platform, keys and its window tree
    sway qt6-wayland wtype jq
    # desktop entries
    desktop-file-utils
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [[ $status == installed ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
apt=(apt-get)
if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install ${missing[*]}" >&2; exit 1; }
    apt=(sudo apt-get)
fi
export DEBIAN_FRONTEND=noninteractive
"${apt[@]}" update -qq
"${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
