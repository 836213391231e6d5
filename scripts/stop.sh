#!/usr/bin/env bash
# Ends the copies of Skyvane that run from this clone's build folder (the hidden one that
# scripts/start.sh starts, and any settings window), and no other copy.
set -euo pipefail
program=$(realpath "$(dirname "$0")/../build/skyvane")
for process in /proc/[0-9]*; do
    [[ $(readlink "$process/exe" 2>/dev/null) == "$program" ]] && kill "${process#/proc/}" 2>/dev/null || true
done
