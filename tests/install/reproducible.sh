#!/usr/bin/env bash
# The Debian packages are reproducible: built again from the same sources, in another folder,
# at another time, with another umask, time zone and locale, every .deb is the same, byte for
# byte, as the one given (and its -dbgsym beside it). And an exported SOURCE_DATE_EPOCH is
# every file's time, in place of the changelog's.
#   bash tests/install/reproducible.sh dist/skyvane_1.0_amd64.deb
source "$(dirname "$0")/../lib/base.sh"
repo=$(cd "$(dirname "$0")/../.." && pwd)
deb=$(realpath "${1:?give the .deb}")
changes=${deb%.deb}.changes
[[ -f $changes ]] || fail "no $changes beside the package"
mapfile -t debs < <(awk '/^Files:/ { on = 1; next } on && /^ / { print $NF; next } { on = 0 }' "$changes" | grep '\.deb$')
[[ ${#debs[@]} -ge 2 ]] || fail "$changes names fewer than two packages: ${debs[*]}"

(cd "$repo" && umask 0002 && TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 \
    SKYVANE_DEB_BUILD="$work/elsewhere/build" SKYVANE_DIST="$work/dist" bash scripts/build-deb.sh >"$work/log" 2>&1) ||
    fail "the second build failed: $(tail -n 20 "$work/log")"
for file in "${debs[@]}"; do
    [[ -f $work/dist/$file ]] || fail "the second build made no $file"
    if ! cmp -s "$(dirname "$deb")/$file" "$work/dist/$file"; then
        # What differs, where the tool to show it is there.
        if command -v diffoscope >/dev/null; then
            diffoscope "$(dirname "$deb")/$file" "$work/dist/$file" | head -n 60 >&2 || true
        else
            diff <(dpkg-deb -c "$(dirname "$deb")/$file") <(dpkg-deb -c "$work/dist/$file") >&2 || true
        fi
        fail "$file differs between two builds of the same sources"
    fi
    echo "same bytes: $file"
done

# Another time, given: the files carry it.
epoch=$(($(dpkg-parsechangelog -l "$repo/debian/changelog" -S Timestamp) + 86400))
(cd "$repo" && SOURCE_DATE_EPOCH=$epoch SKYVANE_DEB_BUILD="$work/epoch/build" \
    SKYVANE_DIST="$work/epoch/dist" bash scripts/build-deb.sh >"$work/log" 2>&1) ||
    fail "the build with SOURCE_DATE_EPOCH=$epoch failed: $(tail -n 20 "$work/log")"
other=$work/epoch/dist/$(basename "$deb")
want=$(TZ=UTC date -d "@$epoch" '+%Y-%m-%d %H:%M')
times=$(TZ=UTC dpkg-deb -c "$other" | awk '{ print $4, $5 }' | sort -u)
[[ $times == "$want" ]] || fail "with SOURCE_DATE_EPOCH=$epoch ($want) the files' times are: $times"
echo "SOURCE_DATE_EPOCH=$epoch: every file's time is $want"
echo "reproducible: ok"
