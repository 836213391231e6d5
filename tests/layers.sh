#!/usr/bin/env bash
# Fails when a source file includes what its layer may not use (quoted and angle includes
# alike), or another folder's internal.h:
#   core        its own headers and the C++ standard library, nothing else
#   os/posix    the core, its own headers and the system's (no toolkit)
#   os/win32    the core, its own headers and the system's (no toolkit)
#   gui/qt      the core, os/posix, gui/xsmp, its own headers, Qt and the system's
#   gui/background  the core, os/posix, gui/xsmp, its own headers and the system's (no toolkit)
#   gui/xsmp    what both Linux programs tell a session manager: its own headers and the
#               system's (no toolkit), so that either program may include it
#   gui/win32   the core, os/win32, its own headers and the system's (no toolkit)
# Nothing includes a front-end from outside it.
#   bash tests/layers.sh SRC-FOLDER
set -uo pipefail
src=${1:?give the src folder}
declare -A quoted=(
    [core]="core"
    [os/posix]="core os/posix"
    [os/win32]="core os/win32"
    [gui/qt]="core os/posix gui/xsmp gui/qt"
    [gui/background]="core os/posix gui/xsmp gui/background"
    [gui/xsmp]="gui/xsmp"
    [gui/win32]="core os/win32 gui/win32"
)
# The headers of the C++ standard library, C's among them; the core may use these alone.
standard=" algorithm any array atomic bit bitset cassert cctype cerrno cfloat charconv chrono
cinttypes climits clocale cmath compare concepts condition_variable cstddef cstdint cstdio
cstdlib cstring ctime cwchar cwctype deque exception filesystem format forward_list fstream
functional initializer_list iomanip ios iosfwd iostream istream iterator limits list locale map
memory mutex new numbers numeric optional ostream queue random ranges ratio regex set
shared_mutex source_location span sstream stack stdexcept stop_token streambuf string
string_view system_error thread tuple type_traits typeindex typeinfo unordered_map
unordered_set utility variant vector version "
read -rd "" -a names <<<"$standard" || true
standard=" ${names[*]} "
bad=0
complain() {
    echo "$1: $2" >&2
    bad=1
}
for layer in "${!quoted[@]}"; do
    [[ -d $src/$layer ]] || continue
    while IFS=: read -r file line text; do
        where="$file:$line"
        if [[ $text =~ \#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
            header=${BASH_REMATCH[1]}
            if [[ $header == */internal.h && $header != "$layer/internal.h" ]]; then
                complain "$where" "internal.h is for its own folder only: $text"
                continue
            fi
            ok=false
            for allowed in ${quoted[$layer]}; do
                [[ $header == "$allowed"/* ]] && ok=true
            done
            $ok || complain "$where" "$layer may not include $header"
        elif [[ $text =~ \#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
            header=${BASH_REMATCH[1]}
            case $layer in
            core)
                [[ $standard == *" $header "* ]] ||
                    complain "$where" "the core may include the C++ standard library only: $text" ;;
            gui/qt) ;;
            *)
                [[ $header =~ ^(Q|qt|gtest|gmock) ]] &&
                    complain "$where" "$layer may not include a toolkit: $text" ;;
            esac
        else
            complain "$where" "an include this check cannot read: $text"
        fi
    done < <(grep -rnE '^\s*#\s*include' "$src/$layer" || true)
done
while read -r folder; do
    name=${folder#"$src"/}
    [[ -v quoted[$name] ]] || complain "$folder" "a folder no layer rule names"
done < <(find "$src" -mindepth 2 -maxdepth 2 -type d)
for top in "$src"/*/; do
    name=$(basename "$top")
    [[ $name == core || $name == os || $name == gui ]] || complain "$top" "a folder no layer rule names"
done
[[ $bad -eq 0 ]] && echo "layers: every include keeps to the rule"
exit "$bad"
