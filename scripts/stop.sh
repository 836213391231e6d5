#!/usr/bin/env bash
# Ends the copies of Skyvane that run from this clone's build folder (the hidden one that
# scripts/start.sh starts, and any settings window), and no other copy; a copy of an earlier
# build is found too, by the registry lock it holds (see packaging/skyvane-copies). As with
# skyvane-stop, a settings window is asked to close and asks whether to save first.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ -d build ]] || exit 0
for pid in $(sh packaging/skyvane-copies build); do
    kill "$pid" 2>/dev/null || true
done
