#!/usr/bin/env bash
# What a power cut at any moment of a file change leaves on the disk, as file-system developers
# test it: every write the file system sends to its device during the change is logged below a
# loop device, and every prefix of those writes, put onto the image as it was before the change,
# is a state the disk could be in after a power cut. Each state is mounted (a copy; the mount
# replays the journal), looked at and checked by the file system's own checker: the target and
# skyvane.ini must each hold their old content or their new one, whole; and the state that the
# flushes before the step's return make sure of must hold the new one.
#   crash_states.sh TOOLS [DRIVER]
# TOOLS is the build's folder of block_log_fs, block_replay and crash_driver (DRIVER, if given,
# is used in place of the last: another build's, say). CRASH_FILE_SYSTEMS (ext4 xfs btrfs),
# CRASH_STEPS (update save_rename save_in_place save_in_place_shorter) and CRASH_JOBS narrow or widen a run; with
# CRASH_SAVE=FOLDER the logs, the records and what each state held are kept there. Fails when any
# state is bad, and prints the states tested and bad per file system and step.
source "$(dirname "$0")/../lib/base.sh"

tools=${1:?usage: crash_states.sh TOOLS [DRIVER]}
tools=$(realpath "$tools")
driver=$(realpath "${2:-$tools/crash_driver}")
logfs=$tools/block_log_fs
replay=$tools/block_replay
read -r -a file_systems <<<"${CRASH_FILE_SYSTEMS:-ext4 xfs btrfs}"
read -r -a steps <<<"${CRASH_STEPS:-update save_rename save_in_place save_in_place_shorter}"
jobs=${CRASH_JOBS:-$(($(nproc) / 2 > 1 ? $(nproc) / 2 : 1))}

[[ $(id -u) -eq 0 ]] || skip "needs root for loop devices and mounts"
[[ -c /dev/fuse && -r /dev/fuse ]] || skip "needs /dev/fuse"
[[ -c /dev/loop-control ]] || skip "needs loop devices (/dev/loop-control)"
for tool in losetup mount umount fusermount3 mkfs.ext4 e2fsck mkfs.xfs xfs_repair mkfs.btrfs btrfs; do
    command -v "$tool" >/dev/null || skip "needs $tool"
done
for tool in "$logfs" "$replay" "$driver"; do
    [[ -x $tool ]] || fail "$tool is not built"
done

# In a mount namespace of its own, so that whatever is mounted vanishes with the script, and with
# it the loop devices that the mounts made (mount -o loop clears them when unmounted). Where none
# can be made (a chroot whose root is no mount point) the FUSE mounts and loop devices would be
# the machine's own, and the run was seen to hang there: it is skipped.
if [[ -z ${CRASH_PRIVATE_MOUNTS:-} ]]; then
    unshare --mount --propagation private true 2>/dev/null ||
        skip "needs a mount namespace of its own for its mounts"
    rm -rf "$work"
    trap - EXIT
    CRASH_PRIVATE_MOUNTS=1 exec unshare --mount --propagation private -- bash "$0" "$@"
fi

# What a kill of the script leaves: its mounts (deepest first), the loop devices on its files,
# the logging daemons; then base.sh's clean-up of the work folder.
crash_cleanup() {
    local mount pid loop file
    for pid in $(jobs -p); do kill -9 "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    while read -r mount; do
        umount "$mount" 2>/dev/null || umount -l "$mount" 2>/dev/null || true
    done < <(awk -v w="$work/" 'index($2, w) == 1 { print $2 }' /proc/self/mounts | sort -r)
    while read -r loop file; do
        if [[ $file == "$work"/* ]]; then losetup -d "$loop" 2>/dev/null || true; fi
    done < <(losetup -n -l -O NAME,BACK-FILE 2>/dev/null)
    # A daemon that ended long ago may have left its number to another program.
    for file in "$work"/*/logfs.pid; do
        [[ -e $file ]] || continue
        pid=$(cat "$file")
        if tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline" | grep -qF -- "$work/"; then
            kill "$pid" 2>/dev/null || true
        fi
    done
    # What a run found, for a closer look: the records, the states' results, the files as
    # seen in each bad state and the logs; not the images.
    if [[ -n ${CRASH_SAVE:-} ]]; then
        mkdir -p "$CRASH_SAVE"
        tar -C "$work" --exclude='*.img' --exclude=backing --exclude=replayed --exclude=home \
            -cf - . | tar -C "$CRASH_SAVE" -xf - || true
    fi
    cleanup
}
trap crash_cleanup EXIT

# A machine may have the devices and still refuse them (a container without the right to mount):
# a logged loop device is tried once before anything else.
# start_logfs DIR: the logging file system over DIR/backing, its log in DIR/log, mounted on
# DIR/fuse; its PID in logfs_pid (and DIR/logfs.pid, for the clean-up); false where its disk
# did not appear.
start_logfs() {
    local dir=$1
    "$logfs" "$dir/backing" "$dir/log" "$dir/fuse" >"$dir/logfs.out" 2>&1 &
    logfs_pid=$!
    echo "$logfs_pid" >"$dir/logfs.pid"
    for _ in $(seq 50); do
        [[ -e $dir/fuse/disk ]] && return 0
        sleep 0.1
    done
    return 1
}

probe() {
    local dir=$work/probe loop pid
    mkdir -p "$dir/fuse"
    truncate -s 1M "$dir/backing"
    start_logfs "$dir" || skip "cannot mount a FUSE file system: $(head -c 300 "$dir/logfs.out")"
    pid=$logfs_pid
    loop=$(attach "$dir/fuse/disk") || skip "cannot make a loop device"
    losetup -d "$loop"
    for _ in $(seq 50); do
        fusermount3 -u "$dir/fuse" 2>/dev/null && break
        sleep 0.1
    done
    wait "$pid" || true
}

# Each file system at a size its mkfs takes with default options. Inode tables and the journal
# are written at mkfs time rather than by a kernel thread later, so that no background
# initialisation lands among the writes of the step.
size_of() {
    case $1 in
    ext4) echo 512M ;;
    xfs) echo 320M ;;
    btrfs) echo 128M ;;
    esac
}
make_fs() {
    case $1 in
    ext4) mkfs.ext4 -q -E lazy_itable_init=0,lazy_journal_init=0 "$2" ;;
    xfs) mkfs.xfs -q "$2" ;;
    btrfs) mkfs.btrfs -q "$2" ;;
    esac
}
# Copies of one file system are mounted side by side; XFS refuses a second one of a UUID.
mount_options() {
    case $1 in
    xfs) echo loop,nouuid ;;
    *) echo loop ;;
    esac
}
check_fs() {
    case $1 in
    ext4) e2fsck -fn "$2" ;;
    xfs) xfs_repair -n -f "$2" ;;
    btrfs) btrfs check --readonly "$2" ;;
    esac
}

# A loop device on FILE, taken again if another program took the free one first.
attach() {
    local loop
    for _ in 1 2 3 4 5; do
        loop=$(losetup -f --show "$1" 2>/dev/null) && { echo "$loop"; return 0; }
        sleep 0.2
    done
    return 1
}

# in_home MNT COMMAND...: the user's home on the file system under test, so that whatever the
# program keeps there for later goes through the same log and crashes with the rest.
in_home() {
    local home=$1/home
    shift
    HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache \
        XDG_DATA_HOME=$home/.local/share XDG_STATE_HOME=$home/.local/state "$@"
}

# The files as a user has them: a 1 MiB backdrop, a panorama to replace it with, and
# skyvane.ini; for the Save in place the settings file has a second name. A Save writes the long
# list (80 kB) over the short one (12 kB), or the short over the long where the step says so.
old_list() { [[ $1 == save_in_place_shorter ]] && echo 0 || echo 1; }
new_list() { [[ $1 == save_in_place_shorter ]] && echo 1 || echo 0; }
set_up() {
    local mnt=$1 step=$2
    mkdir -m 0700 "$mnt/home"
    head -c 1048576 /dev/urandom >"$mnt/fall_day1.bmp"
    head -c 1048576 /dev/urandom >"$mnt/panorama.bmp"
    echo "another program's log" >"$mnt/other.log"
    in_home "$mnt" "$driver" save "$mnt/skyvane.ini" "$(old_list "$step")" || return 1
    if [[ $step == save_in_place* ]]; then ln "$mnt/skyvane.ini" "$mnt/skyvane-second-name.ini"; fi
}
# Two steps are no program's but the harness's own controls: torn_rewrite, the target overwritten
# in two halves, each flushed, leaves a mix of the two files in between, which the harness must
# see; sound_replace, a copy flushed, renamed over the target and its folder flushed, leaves no
# bad state, or the harness reports faults that are not there.
run_step() {
    local mnt=$1 step=$2
    case $step in
    update) in_home "$mnt" "$driver" update "$mnt/panorama.bmp" "$mnt/fall_day1.bmp" ;;
    save_*) in_home "$mnt" "$driver" save "$mnt/skyvane.ini" "$(new_list "$step")" ;;
    sound_replace)
        cp "$mnt/panorama.bmp" "$mnt/new.bmp" && sync -d "$mnt/new.bmp" &&
            mv -f "$mnt/new.bmp" "$mnt/fall_day1.bmp" && sync "$mnt"
        ;;
    torn_rewrite)
        dd if="$mnt/panorama.bmp" of="$mnt/fall_day1.bmp" bs=512K count=1 conv=notrunc,fsync \
            status=none &&
            dd if="$mnt/panorama.bmp" of="$mnt/fall_day1.bmp" bs=512K skip=1 seek=1 count=1 \
                conv=notrunc,fsync status=none
        ;;
    esac
}
# What a look at the files finds, into FOLDER: the target as it is on the disk, skyvane.ini as
# the next copy reads it.
take() {
    local mnt=$1 folder=$2
    mkdir -p "$folder"
    cp "$mnt/fall_day1.bmp" "$folder/target" 2>/dev/null || rm -f "$folder/target"
    in_home "$mnt" "$driver" read "$mnt/skyvane.ini" >"$folder/ini" 2>"$folder/ini.error" ||
        rm -f "$folder/ini"
}

# record FS STEP: makes the file system on a loop device whose writes are logged, sets the
# files up, marks the log, runs the step and unmounts, into $work/FS-STEP.
record() {
    local fs=$1 step=$2 dir=$work/$1-$2 loop pid inode
    mkdir -p "$dir/fuse" "$dir/mnt"
    truncate -s "$(size_of "$fs")" "$dir/backing"
    start_logfs "$dir" || { cat "$dir/logfs.out" >&2; echo "the logging file system did not start"; return 1; }
    pid=$logfs_pid
    # Made on a block device, as a user's file system is; mounted with mount -o loop, whose loop
    # device goes with the mount whatever happens to the script.
    loop=$(attach "$dir/fuse/disk") || { echo "no loop device"; return 1; }
    make_fs "$fs" "$loop" >"$dir/mkfs.out" 2>&1 || { cat "$dir/mkfs.out"; echo "mkfs failed"; return 1; }
    losetup -d "$loop"
    mount -t "$fs" -o loop "$dir/fuse/disk" "$dir/mnt" || { echo "cannot mount the new file system"; return 1; }
    set_up "$dir/mnt" "$step" || { echo "setting the files up failed"; return 1; }
    inode=$(stat -c %i "$dir/mnt/skyvane.ini")
    take "$dir/mnt" "$dir/old"
    # Frozen, the file system writes nothing until the step: the image at the mark is the one
    # the step starts from, whatever the file system's own threads would have written meanwhile.
    fsfreeze -f "$dir/mnt" || { echo "cannot freeze the file system"; return 1; }
    cp --sparse=always "$dir/backing" "$dir/at-mark.img"
    echo step >"$dir/fuse/mark"
    fsfreeze -u "$dir/mnt"
    run_step "$dir/mnt" "$step" || { echo "the step failed"; return 1; }
    echo returned >"$dir/fuse/mark"
    # The machine goes on: another program flushes a file of its own, which commits the file
    # system's journal while what the step left to the page cache may not be written yet.
    echo "a line" | dd of="$dir/mnt/other.log" oflag=append conv=notrunc,fsync status=none
    take "$dir/mnt" "$dir/new"
    # The step must have taken the way it is named for.
    case $step in
    save_rename) [[ $(stat -c %i "$dir/mnt/skyvane.ini") != "$inode" ]] ||
        { echo "the Save did not rename a new file over skyvane.ini"; return 1; } ;;
    save_in_place*) [[ $(stat -c %i "$dir/mnt/skyvane.ini") == "$inode" ]] ||
        { echo "the Save did not rewrite skyvane.ini in place"; return 1; } ;;
    esac
    umount "$dir/mnt" || { echo "cannot unmount"; return 1; }
    # The loop device lets go of its file a moment after the unmount.
    for _ in $(seq 50); do
        fusermount3 -u "$dir/fuse" 2>/dev/null && break
        sleep 0.1
    done
    wait "$pid" || { echo "the logging file system failed"; cat "$dir/logfs.out"; return 1; }
    # The log holds every write: replayed whole onto a blank image, it makes the final one.
    truncate -s "$(size_of "$fs")" "$dir/replayed"
    "$replay" apply "$dir/log" "$dir/replayed" 0 end || { echo "cannot replay the log"; return 1; }
    cmp -s "$dir/replayed" "$dir/backing" ||
        { echo "the log replayed whole does not give the final image"; return 1; }
    rm -f "$dir/replayed"
    "$replay" list "$dir/log" >"$dir/records"
    local mark
    mark=$(awk '$2 == "mark" && $5 == "step" { print $1; exit }' "$dir/records")
    [[ -n $mark ]] || { echo "no mark in the log"; return 1; }
    truncate -s "$(size_of "$fs")" "$dir/start.img"
    "$replay" apply "$dir/log" "$dir/start.img" 0 "$mark" || { echo "cannot replay the log"; return 1; }
    cmp -s "$dir/start.img" "$dir/at-mark.img" ||
        { echo "the log replayed up to the mark does not give the image at the mark"; return 1; }
    rm -f "$dir/at-mark.img"
    # One state before any write of the step, then one after each.
    {
        echo $((mark + 1))
        awk -v m="$mark" '$1 > m && ($2 == "write" || $2 == "fallocate" || $2 == "truncate") {
            print $1 + 1 }' "$dir/records"
    } >"$dir/states"
    echo "$mark" >"$dir/mark"
    # What the disk was sure to hold when the step returned: the writes before the last flush
    # that came before then, which is one of the states above (the first where none was flushed).
    awk -v m="$mark" '
        $2 == "mark" && $5 == "returned" { exit }
        $1 > m && ($2 == "write" || $2 == "fallocate" || $2 == "truncate") { written++ }
        $1 > m && $2 == "fsync" { flushed = written }
        END { print flushed + 0 }' "$dir/records" >"$dir/durable"
    if [[ $step == save_* ]]; then
        ! cmp -s "$dir/old/ini" "$dir/new/ini" || { echo "the Save left skyvane.ini as it was"; return 1; }
    else
        ! cmp -s "$dir/old/target" "$dir/new/target" || { echo "the target was left as it was"; return 1; }
    fi
}

# What FILE (the look at one file in a state) is: old, new, or what went wrong.
judge() {
    local name=$1 seen=$2 old=$3 new=$4 error=${5:-}
    if [[ ! -e $seen ]]; then
        echo "$name unreadable${error:+ ($(head -c 200 "$error" | tr '\n' ' '))}"
    elif cmp -s "$seen" "$old"; then
        echo old
    elif cmp -s "$seen" "$new"; then
        echo new
    else
        local size zeros=""
        size=$(stat -c %s "$seen")
        if [[ $size -eq 0 ]]; then
            zeros=" (empty)"
        elif cmp -s "$seen" <(head -c "$size" /dev/zero); then
            zeros=" of zeros"
        fi
        echo "$name is $size bytes$zeros, neither the old $(stat -c %s "$old") nor the new $(stat -c %s "$new")"
    fi
}

# check_state FS STEP N UNTIL: state N of the step (its records before UNTIL applied), judged
# into $work/FS-STEP/result.N as "ok" or "bad: why".
check_state() {
    local fs=$1 step=$2 n=$3 until=$4 dir=$work/$1-$2
    local image=$dir/state$n.img mnt=$dir/state$n verdict=() target ini
    cp --sparse=always "$dir/start.img" "$image"
    "$replay" apply "$dir/log" "$image" $(($(cat "$dir/mark") + 1)) "$until" ||
        { echo "bad: cannot replay" >"$dir/result.$n"; return; }
    mkdir -p "$mnt"
    if mount -t "$fs" -o "$(mount_options "$fs")" "$image" "$mnt" 2>"$dir/mount.$n"; then
        take "$mnt" "$dir/seen$n"
        umount "$mnt" || umount -l "$mnt"
        target=$(judge target "$dir/seen$n/target" "$dir/old/target" "$dir/new/target")
        ini=$(judge skyvane.ini "$dir/seen$n/ini" "$dir/old/ini" "$dir/new/ini" "$dir/seen$n/ini.error")
        [[ $target == old || $target == new ]] || verdict+=("$target")
        [[ $ini == old || $ini == new ]] || verdict+=("$ini")
    else
        verdict+=("does not mount: $(head -c 200 "$dir/mount.$n" | tr '\n' ' ')")
    fi
    if check_fs "$fs" "$image" >"$dir/check.$n" 2>&1; then
        rm -f "$dir/check.$n"
    else
        verdict+=("$fs's checker finds faults (exit $?)")
    fi
    if [[ ${#verdict[@]} -eq 0 ]]; then
        echo "ok target $target, skyvane.ini $ini" >"$dir/result.$n"
        rm -rf "$dir/seen$n" "$dir/mount.$n"
    else
        local why
        printf -v why '%s; ' "${verdict[@]}"
        echo "bad: ${why%; }" >"$dir/result.$n"
    fi
    rm -f "$image"
    rmdir "$mnt"
}

# At most `jobs` commands at a time.
running=0
in_pool() {
    if ((running >= jobs)); then
        wait -n || true
        running=$((running - 1))
    fi
    "$@" &
    running=$((running + 1))
}

record_job() {
    record "$1" "$2" >"$work/$1-$2.record" 2>&1
    echo $? >"$work/$1-$2.recorded"
}
state_job() {
    check_state "$@" 2>>"$work/$1-$2/errors"
}

probe
# Every file system with every step and the sound control, and the torn one once.
runs=()
for fs in "${file_systems[@]}"; do
    for step in "${steps[@]}" sound_replace; do runs+=("$fs $step"); done
done
runs+=("${file_systems[0]} torn_rewrite")

echo "crash states: ${file_systems[*]} x ${steps[*]}, $jobs at a time"
for run in "${runs[@]}"; do
    read -r fs step <<<"$run"
    in_pool record_job "$fs" "$step"
done
wait
running=0
for run in "${runs[@]}"; do
    read -r fs step <<<"$run"
    [[ $(cat "$work/$fs-$step.recorded" 2>/dev/null) == 0 ]] ||
        fail "$fs, $step: recording failed: $(cat "$work/$fs-$step.record")"
done

for run in "${runs[@]}"; do
    read -r fs step <<<"$run"
    n=0
    while read -r until; do
        in_pool state_job "$fs" "$step" "$n" "$until"
        n=$((n + 1))
    done <"$work/$fs-$step/states"
done
wait

# The figures, and each bad state with what was wrong in it.
total_bad=0
late=0
harness=()
for run in "${runs[@]}"; do
    read -r fs step <<<"$run"
    dir=$work/$fs-$step
    tested=$(wc -l <"$dir/states")
    bad=0
    for ((n = 0; n < tested; n++)); do
        result=$(cat "$dir/result.$n" 2>/dev/null || echo "bad: not judged")
        [[ $result == ok* ]] && continue
        bad=$((bad + 1))
        [[ $step == torn_rewrite ]] && continue
        echo "  $fs $step state $n of $tested: ${result#bad: }"
        if [[ -s $dir/check.$n ]]; then tail -n 5 "$dir/check.$n" | sed 's/^/      /'; fi
    done
    if [[ -s $dir/errors ]]; then sed 's/^/  (stderr) /' "$dir/errors"; fi
    note=""
    # The file the step changes, new once the step has returned.
    changed=target
    [[ $step != save_* ]] || changed=skyvane.ini
    durable=$(cat "$dir/durable")
    if [[ $step != torn_rewrite ]] && ! grep -q " $changed new" "$dir/result.$durable" 2>/dev/null; then
        note=", $changed not on the disk when the step returned (state $durable)"
        case $step in
        sound_replace) harness+=("a sound replacement on $fs was not on the disk when it returned") ;;
        *) late=$((late + 1)) ;;
        esac
    fi
    case $step in
    torn_rewrite)
        note+=" (control: must be some)"
        [[ $bad -gt 0 ]] || harness+=("no bad state in a rewrite torn in two on $fs: the harness is blind")
        ;;
    sound_replace)
        note+=" (control: must be none)"
        [[ $bad -eq 0 ]] || harness+=("bad states after a sound replacement on $fs: the harness sees faults that are not there")
        ;;
    *) total_bad=$((total_bad + bad)) ;;
    esac
    printf '%-6s %-21s states tested %4d  bad %4d%s\n' "$fs" "$step" "$tested" "$bad" "$note"
done
problems=("${harness[@]}")
[[ $total_bad -eq 0 ]] || problems+=("$total_bad crash states hold neither the old nor the new file whole, or a damaged file system")
[[ $late -eq 0 ]] || problems+=("$late steps returned before their new content was on the disk")
if [[ ${#problems[@]} -gt 0 ]]; then
    printf -v why '%s; ' "${problems[@]}"
    fail "${why%; }"
fi
echo "crash_states: ok"
