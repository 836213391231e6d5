#!/usr/bin/env bash
# The style the project keeps, as CI checks it: every C++ file as clang-format writes it (the
# repository's .clang-format), and every shell script clean under shellcheck (with the
# exclusions that .shellcheckrc gives reasons for). Lists what differs and fails.
#   bash scripts/check-style.sh
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t sources < <(git ls-files '*.cpp' '*.c' '*.h' ':!:third_party/*')
clang-format --dry-run -Werror "${sources[@]}" ||
    { echo "check-style: run clang-format -i on the files above" >&2; exit 1; }
mapfile -t scripts < <(git ls-files '*.sh' .ci/run packaging/skyvane-copies \
    packaging/skyvane.in packaging/skyvane-stop.in packaging/skyvane-autostart.in \
    packaging/uninstall.in 'debian/*.prerm' 'debian/*.postinst' 'debian/*.postrm')
shellcheck "${scripts[@]}"
echo "check-style: ${#sources[@]} C++ files as clang-format writes them, ${#scripts[@]} shell scripts clean"
