#!/usr/bin/env bash
# Builds Skyvane's Debian source package and its binary packages (skyvane and skyvane-dbgsym)
# the Debian way, with dpkg-buildpackage over debian/, and puts them into dist/: the .dsc and
# .tar.xz, the two .debs, the .buildinfo and the .changes.
#   bash scripts/build-deb.sh
#   sudo apt install ./dist/skyvane_1.0_amd64.deb
# dpkg-buildpackage writes beside the source tree it builds, so it builds a copy in build-deb/
# and the clone's parent folder gets nothing. An exported SOURCE_DATE_EPOCH is every file's
# time; without one, dpkg takes the changelog's. SKYVANE_DIST and SKYVANE_DEB_BUILD name other
# folders for the results and the build (the reproducibility test builds in folders of its own).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh package

version=$(dpkg-parsechangelog -S Version)
build=$(realpath -m "${SKYVANE_DEB_BUILD:-build-deb}")
dist=$(realpath -m "${SKYVANE_DIST:-dist}")
tree=$build/skyvane-$version

# The sources as they are now, uncommitted edits too, without the build folders: the files git
# knows (and new ones it does not ignore), or everything but the builds outside a clone.
rm -rf "$build"
mkdir -p "$tree"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' file; do
        [[ -e $file ]] && printf '%s\0' "$file"
    done | tar --null -T - -cf - | tar -xf - -C "$tree"
else
    tar --exclude='./build*' --exclude=./dist --exclude='./obj-*' -cf - . | tar -xf - -C "$tree"
fi

# As many jobs as the machine has, unless DEB_BUILD_OPTIONS says otherwise.
jobs=()
[[ " ${DEB_BUILD_OPTIONS:-} " == *" parallel="* ]] || jobs=(-jauto)
(cd "$tree" && dpkg-buildpackage -us -uc "${jobs[@]}") >"$build/build.log" 2>&1 || {
    tail -n 40 "$build/build.log" >&2
    echo "build-deb: dpkg-buildpackage failed; the whole log is $build/build.log" >&2
    exit 1
}

mkdir -p "$dist"
changes=skyvane_${version}_$(dpkg --print-architecture).changes
# The .changes names every file of the build, itself aside.
mapfile -t files < <(awk '/^Files:/ { on = 1; next } on && /^ / { print $NF; next } { on = 0 }' "$build/$changes")
for file in "${files[@]}" "$changes"; do
    rm -f "$dist/$file"
    mv "$build/$file" "$dist/"
done
echo "$dist:"
printf '  %s\n' "${files[@]}" "$changes"
