# shellcheck shell=bash
# Sourced by the install tests after tests/lib/base.sh or x11.sh: installs the build into a
# prefix of the test's own with `cmake --install`, as a user would.
: "${BUILD_DIR:?set BUILD_DIR to the build folder}"

# install_into PREFIX: installs there. cmake --install writes the build folder's
# install_manifest.txt, which the user's own install may need: the user's file is put back,
# and the one of this install is left in $work/manifest. Install tests run side by side, so
# one at a time goes through that.
install_into() {
    local kept=$BUILD_DIR/install_manifest.txt status=0
    (
        flock 9
        [[ -e $kept ]] && cp -p "$kept" "$work/kept-manifest"
        cmake --install "$BUILD_DIR" --prefix "$1" >"$work/install.log" 2>&1 || status=$?
        [[ -e $kept ]] && cp "$kept" "$work/manifest"
        if [[ -e $work/kept-manifest ]]; then cp -p "$work/kept-manifest" "$kept"; else rm -f "$kept"; fi
        rm -f "$work/kept-manifest"
        exit "$status"
    ) 9>"$BUILD_DIR/.install-test.lock" || fail "cmake --install failed: $(cat "$work/install.log")"
}

# The live copies of the install at PREFIX, one PID a line.
copies_of() {
    sh "$1/lib/skyvane/skyvane-copies" "$1/lib/skyvane"
}
