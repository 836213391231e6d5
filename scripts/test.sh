#!/usr/bin/env bash
# Installs what is missing, checks the style of the C++ and shell sources, builds Skyvane with
# warnings as errors and runs every test, builds the Debian package and checks it, then builds
# and tests again with AddressSanitizer + UndefinedBehaviorSanitizer, builds the core and the
# Linux layer alone without Qt and runs their tests, cross-builds the Windows program with
# mingw-w64 and runs its tests under Wine, and fuzzes the settings reader and the interval
# conversion briefly.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)

# What skipped, and why, is the run's last word, whatever its end: the CTest runs so far (from
# their JUnit reports) and the test scripts run on their own (exit status 77, as under CTest).
tested=()
skipped=()
list_skipped() {
    echo "Skipped, and why:"
    {
        bash tests/lib/skipped.sh "${tested[@]}"
        [[ ${#skipped[@]} -eq 0 ]] || printf '  %s\n' "${skipped[@]}"
    } | grep . || echo "  nothing"
}
trap list_skipped EXIT
run_ctest() {
    tested+=("$1")
    rm -f "$1/junit.xml"
    ctest --test-dir "$@" --output-junit junit.xml
}
run_script() {
    local status=0
    bash "$@" 2>&1 | tee "$PWD/build/script.log" || status=$?
    if [[ $status -eq 77 ]]; then
        skipped+=("$1: $(sed -n 's/^SKIP: //p' "$PWD/build/script.log" | head -n 1)")
    elif [[ $status -ne 0 ]]; then
        exit "$status"
    fi
}

bash scripts/check-style.sh

cmake -S . -B build -DSKYVANE_WERROR=ON -DSKYVANE_BENCH=ON -DSKYVANE_BUILD_TESTS=ON
cmake --build build -j"$jobs"
run_ctest build --output-on-failure -j"$jobs"

# The Debian packages, built with dpkg-buildpackage, and their checks (lintian, appstreamcli,
# the files unpacked), built again to be compared byte for byte.
bash scripts/build-deb.sh
run_script tests/install/package.sh dist/skyvane_1.0_amd64.deb
run_script tests/install/reproducible.sh dist/skyvane_1.0_amd64.deb
# Installed, upgraded and purged with apt in a root of its own while copies run (as root).
run_script tests/install/apt.sh dist/skyvane_1.0_amd64.deb

# It takes Liberation Sans from Debian's fonts-liberation2, as the Debian package does, so that
# the window tests hold those windows against their descriptions too.
cmake -S . -B build-asan -DSKYVANE_WERROR=ON -DSKYVANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug \
    -DSKYVANE_SYSTEM_FONT_DIR=/usr/share/fonts/truetype/liberation2
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=abort_on_error=1:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp \
    run_ctest build-asan --output-on-failure -j"$jobs"

# Nothing below the windows needs a toolkit.
cmake -S . -B build-core -DSKYVANE_WERROR=ON -DSKYVANE_QT=OFF
cmake --build build-core -j"$jobs"
run_ctest build-core --output-on-failure -j"$jobs"

# The Windows program, cross-built, and its tests under Wine.
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DSKYVANE_WERROR=ON \
    -DSKYVANE_BENCH=ON
cmake --build build-windows -j"$jobs"
run_ctest build-windows --output-on-failure -j"$jobs"

bash scripts/fuzz.sh 20
