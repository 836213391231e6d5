#!/usr/bin/env bash
# The Debian package that scripts/build-deb.sh makes: lintian finds no error and no warning,
# appstreamcli accepts its metainfo, apt could install it on this system, and unpacked into a
# throw-away root it holds what an installed Skyvane needs, in Debian's forms: the programs
# built hardened and stripped, the menu and login entries, manual pages, the machine-readable
# copyright, the changelog, and one address for the project everywhere it is named.
#   bash tests/install/package.sh dist/skyvane_1.0_amd64.deb
source "$(dirname "$0")/../lib/base.sh"
# lintian keeps its databases (mldbm-*) in TMPDIR, and leaves them there.
export TMPDIR=$work/tmp
mkdir -p "$TMPDIR"
repo=$(cd "$(dirname "$0")/../.." && pwd)
deb=$(realpath "${1:?give the .deb}")
[[ -f $deb ]] || fail "no package at $deb"
for tool in lintian appstreamcli desktop-file-validate dpkg-parsechangelog man; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps.sh brings it)"
done

# lintian over the whole build, the source package and both binaries, as root too (it only
# reads them): not a tag, down to the pedantic level.
changes=${deb%.deb}.changes
[[ -f $changes ]] || fail "no $changes beside the package: scripts/build-deb.sh makes both"
mapfile -t files < <(awk '/^Files:/ { on = 1; next } on && /^ / { print $NF; next } { on = 0 }' "$changes")
for file in "${files[@]}"; do
    [[ -f $(dirname "$changes")/$file ]] || fail "$file, which $changes names, is not beside it"
done
grep -qE ' skyvane-dbgsym_[^ ]+\.deb$' "$changes" || fail "the build made no skyvane-dbgsym package"
grep -qE ' skyvane_[^ ]+\.dsc$' "$changes" || fail "the build made no source package"
lintian --allow-root --pedantic --display-experimental --fail-on error,warning,info,pedantic \
    "$changes" >"$work/lintian" 2>&1 || fail "lintian finds fault with the packages: $(cat "$work/lintian")"
# Those not yet fixed, and overridden on purpose, printed to be read.
echo "lintian: no tag at the pedantic level; experimental and overridden:"
lintian --allow-root --pedantic --display-experimental --show-overrides "$changes" 2>&1 | sed 's/^/  /' || true
[[ $(dpkg-deb --field "$deb" Package) == skyvane ]] || fail "the package is not named skyvane"
[[ $(dpkg-deb --field "$deb" Section) == utils ]] || fail "the package's section is not utils"
depends=$(dpkg-deb --field "$deb" Depends)
names=" $(sed 's/([^)]*)//g; s/[,|]/ /g' <<<"$depends" | xargs) "
for library in libqt6widgets6 libqt6gui6 libqt6core6 libqt6dbus6 libsm6 libice6 libc6 libstdc++6; do
    [[ $names == *" $library "* ]] || fail "Depends does not name $library, which the program links: $depends"
done
# The windows are drawn in Debian's own Liberation Sans, which the program loads from its folder
# rather than carrying a copy.
[[ $names == *" fonts-liberation2 "* ]] ||
    fail "Depends does not name fonts-liberation2, whose faces the windows are drawn in: $depends"
description=$(dpkg-deb --field "$deb" Description)
[[ $(wc -l <<<"$description") -ge 5 ]] || fail "the description has no long part: $description"
# apt would take it here: every dependency can be had (a simulation changes nothing).
apt-get --simulate install "$deb" >"$work/apt" 2>&1 ||
    fail "apt could not install the package: $(cat "$work/apt")"

root=$work/root
dpkg-deb -x "$deb" "$root"
for file in usr/bin/skyvane usr/bin/skyvane-stop usr/bin/skyvane-autostart \
    usr/lib/skyvane/skyvane usr/lib/skyvane/skyvane-copies; do
    [[ -f $root/$file && -x $root/$file ]] || fail "$file is missing or not executable"
done
for file in usr/share/applications/io.github.skyvane.skyvane.desktop usr/share/skyvane/skyvane-autostart.desktop \
    usr/share/metainfo/io.github.skyvane.skyvane.metainfo.xml usr/share/doc/skyvane/copyright \
    usr/share/doc/skyvane/changelog.gz usr/share/doc/skyvane/README.md.gz \
    usr/share/icons/hicolor/scalable/apps/skyvane.svg \
    usr/share/icons/hicolor/256x256/apps/skyvane.png; do
    [[ -f $root/$file ]] || fail "$file is missing"
done
# A package manager removes what it installed: no uninstaller of a hand-made install, and the
# licences live in the copyright file.
for file in usr/lib/skyvane/uninstall usr/share/doc/skyvane/LICENSE \
    usr/share/doc/skyvane/LiberationSans-OFL.txt; do
    [[ ! -e $root/$file ]] || fail "$file should not be in the package"
done
grep -qaF /usr/share/fonts/truetype/liberation2 "$root/usr/lib/skyvane/skyvane-qt" ||
    fail "skyvane-qt does not take its faces from fonts-liberation2"
# Installed into /usr, each user keeps settings of their own: the install rule leaves its
# marker beside the program.
if grep -q 'per-user-settings' "$repo/packaging/CMakeLists.txt"; then
    [[ -f $root/usr/lib/skyvane/per-user-settings ]] ||
        fail "usr/lib/skyvane/per-user-settings is missing: each user's settings would be shared"
else
    echo "SKIP (one check): the install rule of the per-user-settings marker is not there yet"
fi

# The programs: built with Debian's hardening flags and without their symbols.
programs=0
while IFS= read -r -d '' program; do
    [[ $(head -c 4 "$program" | od -An -tx1 | tr -d ' ') == 7f454c46 ]] || continue
    programs=$((programs + 1))
    headers=$(readelf -hdlW "$program")
    [[ $headers == *'Position-Independent Executable'* ]] || fail "$program is not PIE"
    [[ $headers == *BIND_NOW* ]] || fail "$program is not linked with -z now"
    [[ $headers == *GNU_RELRO* ]] || fail "$program is not linked with -z relro"
    [[ $(nm -D "$program") == *__stack_chk_fail* ]] || fail "$program has no stack protector"
    sections=$(readelf -SW "$program")
    [[ $sections != *' .symtab '* && $sections != *' .debug_info '* ]] || fail "$program is not stripped"
done < <(find "$root" -type f -print0)
[[ $programs -gt 0 ]] || fail "the package holds no program"

# The entries: valid, with keywords; the menu opens the settings window, the login entry
# starts the hidden copy only.
menu=$root/usr/share/applications/io.github.skyvane.skyvane.desktop
desktop-file-validate "$menu" || fail "the menu entry is not valid"
desktop-file-validate "$root/usr/share/skyvane/skyvane-autostart.desktop" || fail "the login entry is not valid"
grep -qE '^Keywords=.+;' "$root/usr/share/applications/io.github.skyvane.skyvane.desktop" || fail "the menu entry has no Keywords"
grep -qxF 'Exec="/usr/bin/skyvane" --settings' "$root/usr/share/applications/io.github.skyvane.skyvane.desktop" ||
    fail "the menu entry does not open the settings window: $(grep ^Exec= "$root/usr/share/applications/io.github.skyvane.skyvane.desktop")"
grep -qxF 'Exec="/usr/bin/skyvane" --background' "$root/usr/share/skyvane/skyvane-autostart.desktop" ||
    fail "the login entry does not start the hidden copy: $(grep ^Exec= "$root/usr/share/skyvane/skyvane-autostart.desktop")"
grep -qE '@[A-Z_]+@' "$root"/usr/bin/* && fail "a command still holds an unfilled @VARIABLE@"
# Once the package is gone, neither entry may start a program that is not there.
for entry in "$menu" "$root/usr/share/skyvane/skyvane-autostart.desktop"; do
    grep -qxF 'TryExec=/usr/bin/skyvane' "$entry" || fail "$(basename "$entry") has no TryExec=/usr/bin/skyvane"
done
grep -qxF 'StartupWMClass=io.github.skyvane.skyvane' "$menu" || fail "the menu entry has no StartupWMClass"
grep -qxF 'Exec="/usr/bin/skyvane-stop"' "$menu" || fail "the menu entry's Stop Skyvane does not run skyvane-stop"

# The metainfo, as AppStream's own tool reads it; its launchable is the menu entry.
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/io.github.skyvane.skyvane.metainfo.xml" \
    >"$work/appstream" 2>&1 || fail "appstreamcli does not accept the metainfo: $(cat "$work/appstream")"
grep -qF '<launchable type="desktop-id">io.github.skyvane.skyvane.desktop</launchable>' \
    "$root/usr/share/metainfo/io.github.skyvane.skyvane.metainfo.xml" || fail "the metainfo launches no io.github.skyvane.skyvane.desktop"

# Manual pages, compressed, that man reads without a warning; each command names its version.
for command in skyvane skyvane-stop skyvane-autostart; do
    page=$root/usr/share/man/man1/$command.1.gz
    [[ -f $page ]] || fail "no manual page for $command"
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [[ -z $warnings ]] || fail "man warns about $command's page: $warnings"
    [[ $(sed "s|/usr/|$root/usr/|" "$root/usr/bin/$command" | sh -s -- --version) == *1.0 ]] ||
        fail "$command --version does not say 1.0"
done

# The copyright file in Debian's machine-readable form, with both licences whole.
copyright=$root/usr/share/doc/skyvane/copyright
head -n 1 "$copyright" | grep -qxF 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable format"
grep -qxF 'Files: third_party/liberation-sans-2.1.5/*' "$copyright" || fail "the copyright file does not name the font"
for licence in Expat OFL-1.1; do
    [[ $(grep -cxF "License: $licence" "$copyright") -ge 2 ]] || fail "no text of the $licence licence"
done
grep -qF ' THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR' "$copyright" ||
    fail "the MIT licence's text is not whole"
grep -qF ' 5) The Font Software, modified or unmodified, in part or in whole, must' "$copyright" ||
    fail "the OFL's text is not whole"

# The changelog of a native package, for this version.
zcat "$root/usr/share/doc/skyvane/changelog.gz" >"$work/changelog"
[[ $(dpkg-parsechangelog -l "$work/changelog" -S Version) == "$(dpkg-deb --field "$deb" Version)" ]] ||
    fail "the changelog's version is not the package's"

# One address for the project: the package's Homepage, the metainfo, and Help and About.
page=$(sed -n 's/^inline constexpr std::string_view projectPage = "\(.*\)";$/\1/p' "$repo/src/core/texts.h")
[[ -n $page ]] || fail "src/core/texts.h names no projectPage"
[[ $(dpkg-deb --field "$deb" Homepage) == "$page" ]] || fail "Homepage is not $page"
grep -qF "<url type=\"homepage\">$page</url>" "$root/usr/share/metainfo/io.github.skyvane.skyvane.metainfo.xml" ||
    fail "the metainfo's homepage is not $page"
echo "package: ok"
