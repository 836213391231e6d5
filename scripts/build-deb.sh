#!/usr/bin/env bash
# Builds the Debian package dist/skyvane_<version>_<architecture>.deb: the program built with
# Debian's flags (dpkg-buildflags, every hardening feature on), installed into /usr of a
# staging root, and packed with Debian's own tools (dpkg-shlibdeps for the dependencies,
# dpkg-gencontrol for the control file, dpkg-deb), owned by root without needing root.
#   bash scripts/build-deb.sh
#   sudo apt install ./dist/skyvane_1.0_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

build="build-deb"
debian=packaging/debian
version=$(dpkg-parsechangelog -l "$debian/changelog" -S Version)
arch=$(dpkg --print-architecture)
deb=dist/skyvane_${version}_$arch.deb
# The files of the package carry the time of the changelog's entry, so that the same sources
# make the same package.
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$debian/changelog" -S Timestamp)
export SOURCE_DATE_EPOCH

# Debian's compiler and linker flags with every hardening feature that this dpkg knows (on
# Debian 12: format checks, fortify, the strong stack protector, read-only relocations bound
# at start, and PIE, which Debian's GCC makes by default). CMake does not read CPPFLAGS.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
    -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" -DCMAKE_VERBOSE_MAKEFILE=OFF \
    -DSKYVANE_BUILD_TESTS=OFF -DSKYVANE_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)"

root=$build/root
rm -rf "$root" "$build/source"
DESTDIR=$PWD/$root cmake --install "$build" --prefix /usr >/dev/null
doc=$root/usr/share/doc/skyvane

# What Debian keeps in its own form: the licences in the copyright file (machine-readable),
# the changelog and the manual pages compressed.
rm -f "$doc/LICENSE" "$doc/LiberationSans-OFL.txt"
# One licence paragraph: the text indented by a space, "." for an empty line, none at the end.
licence() {
    echo
    echo "License: $1"
    sed -e 's/[[:space:]]*$//' | awk 'NF { while (empty) { print " ."; empty-- } print " " $0; next } { empty++ }'
}
{
    cat "$debian/copyright.in"
    sed -n '/^Permission is hereby granted/,/^SOFTWARE\.$/p' LICENSE | licence Expat
    sed -n '/^SIL OPEN FONT LICENSE/,$p' third_party/liberation-sans-2.1.5/OFL.txt | licence OFL-1.1
} >"$doc/copyright"
gzip -9n <"$debian/changelog" >"$doc/changelog.gz"
find "$root/usr/share/man" -type f -name '*.[0-9]' -exec gzip -9n {} +

# Programs without their symbols, as dh_strip leaves them.
elves=()
while IFS= read -r -d '' file; do
    [[ $(head -c 4 "$file" | od -An -tx1 | tr -d ' ') == 7f454c46 ]] && elves+=("$file")
done < <(find "$root" -type f -print0)
[[ ${#elves[@]} -gt 0 ]] || { echo "build-deb: no program in $root" >&2; exit 1; }
strip --remove-section=.comment --remove-section=.note "${elves[@]}"

# Modes as Debian wants them, whatever the umask: folders and programs 0755, the rest 0644.
find "$root" -type d -exec chmod 0755 {} +
find "$root" -type f -exec chmod 0644 {} +
chmod 0755 "${elves[@]}" "$root"/usr/bin/* "$root"/usr/lib/skyvane/skyvane-copies
find "$root" -newermt "@$SOURCE_DATE_EPOCH" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

# The control file, from packaging/debian/control and the libraries the programs link.
source_tree=$build/source
mkdir -p "$source_tree/debian" "$root/DEBIAN"
cp "$debian/control" "$debian/changelog" "$source_tree/debian/"
analyse=()
for file in "${elves[@]}"; do analyse+=("-e$PWD/$file"); done
(cd "$source_tree" && dpkg-shlibdeps "${analyse[@]}")
(cd "$source_tree" && dpkg-gencontrol -pskyvane -P"../../$root" -O >"../../$root/DEBIAN/control.new")
mv "$root/DEBIAN/control.new" "$root/DEBIAN/control"
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum >DEBIAN/md5sums)
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
touch -d "@$SOURCE_DATE_EPOCH" "$root/DEBIAN" "$root/DEBIAN"/*

mkdir -p dist
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "$deb:"
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'
