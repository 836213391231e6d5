#!/usr/bin/env bash
# Installs what is missing, builds Skyvane and starts it: the hidden background copy unless one
# already runs from the build folder, then a second copy, which shows the settings window. The
# background copy keeps running after the window is closed: scripts/stop.sh ends it.
#   bash scripts/start.sh [--no-start]   (--no-start: install and build only)
set -euo pipefail
cd "$(dirname "$0")/.."
# Only what building and running needs; scripts/test.sh brings the rest and turns the tests on.
bash scripts/install-deps.sh build
cmake -S . -B build -DSKYVANE_BUILD_TESTS=OFF
cmake --build build -j"$(nproc)" --target skyvane
[[ ${1:-} != --no-start ]] || exit 0

program=$(realpath build/skyvane)
# A copy of an earlier build still counts: it holds the build folder's registry lock, whatever
# its /proc/PID/exe says after the rebuild.
if [[ -z $(sh packaging/skyvane-copies build) ]]; then
    setsid -f "$program" >/dev/null 2>&1 </dev/null
    # It must hold its registration before the settings copy asks who runs, or both would
    # take the background role.
    for _ in $(seq 200); do
        [[ -n $(sh packaging/skyvane-copies build) ]] && break
        sleep 0.05
    done
fi
exec "$program"
