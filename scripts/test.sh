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

bash scripts/check-style.sh

cmake -S . -B build -DSKYVANE_WERROR=ON -DSKYVANE_BENCH=ON -DSKYVANE_BUILD_TESTS=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

# The Debian packages, built with dpkg-buildpackage, and their checks (lintian, appstreamcli,
# the files unpacked), built again to be compared byte for byte.
bash scripts/build-deb.sh
bash tests/install/package.sh dist/skyvane_1.0_amd64.deb
bash tests/install/reproducible.sh dist/skyvane_1.0_amd64.deb
# Installed, upgraded and purged with apt in a root of its own while copies run (as root).
bash tests/install/apt.sh dist/skyvane_1.0_amd64.deb

cmake -S . -B build-asan -DSKYVANE_WERROR=ON -DSKYVANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=abort_on_error=1:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp \
    ctest --test-dir build-asan --output-on-failure -j"$jobs"

# Nothing below the windows needs a toolkit.
cmake -S . -B build-core -DSKYVANE_WERROR=ON -DSKYVANE_QT=OFF
cmake --build build-core -j"$jobs"
ctest --test-dir build-core --output-on-failure -j"$jobs"

# The Windows program, cross-built, and its tests under Wine.
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DSKYVANE_WERROR=ON \
    -DSKYVANE_BENCH=ON
cmake --build build-windows -j"$jobs"
ctest --test-dir build-windows --output-on-failure -j"$jobs"

bash scripts/fuzz.sh 20
