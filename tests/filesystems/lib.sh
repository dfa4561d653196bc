# Mounts, runs and checks shared by the file-system cases; sourced by
# replacement-filesystems.sh, which sets top (the scratch folder), conv
# (the converter) and preload (what LD_PRELOAD gets for "nolocks").

# ---- clean-up ----------------------------------------------------------------
# Everything made outside the scratch folder is undone on every way out:
# the runs and helpers this shell started and that still run (they would
# keep the mounts busy), chattr flags (which would keep even root from
# removing a file), mounts in reverse order, and loop devices whose image
# lies in the scratch folder.

mounts=()
flagged=()

cleanup() {
    local i pid f dev
    for pid in $(jobs -p); do
        kill -KILL "$pid" 2>/dev/null
    done
    wait 2>/dev/null
    for f in "${flagged[@]}"; do
        chattr -a -i "$f" 2>/dev/null
    done
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
        umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}" 2>/dev/null ||
            echo "cleanup: could not unmount ${mounts[i]}" >&2
    done
    for f in "$top"/*.img; do
        [ -e "$f" ] || continue
        for dev in $(losetup -j "$f" -O NAME -n 2>/dev/null); do
            losetup -d "$dev" 2>/dev/null
        done
    done
    rm -rf --one-file-system "$top"
}

# ---- mounts ------------------------------------------------------------------

# mount_image NAME SIZE MKFS...: a sparse image formatted by MKFS and
# loop-mounted on $top/NAME; the reason on standard error when it fails.
mount_image() {
    local name=$1 size=$2
    shift 2
    truncate -s "$size" "$top/$name.img" || return 1
    "$@" "$top/$name.img" >"$top/mkfs.out" 2>&1 || { cat "$top/mkfs.out" >&2; return 1; }
    mkdir -p "$top/$name"
    mount -o loop "$top/$name.img" "$top/$name" || return 1
    mounts+=("$top/$name")
    chmod 0755 "$top/$name"
}

mount_tmpfs() {
    mkdir -p "$top/$1"
    mount -t tmpfs -o "size=$2,mode=0755" tavimor-test "$top/$1" || return 1
    mounts+=("$top/$1")
}

mount_ntfs() {
    truncate -s "$2" "$top/$1.img" || return 1
    mkfs.ntfs -q -Q -F "$top/$1.img" >"$top/mkfs.out" 2>&1 || { cat "$top/mkfs.out" >&2; return 1; }
    mkdir -p "$top/$1"
    ntfs-3g "$top/$1.img" "$top/$1" || return 1
    mounts+=("$top/$1")
}

# mount_bindfs FOLDER NAME: a FUSE view of FOLDER on $top/NAME.
mount_bindfs() {
    mkdir -p "$top/$2"
    bindfs "$1" "$top/$2" || return 1
    mounts+=("$top/$2")
}

# mount_readonly FOLDER NAME: FOLDER again, read-only, on $top/NAME.
mount_readonly() {
    mkdir -p "$top/$2"
    mount --bind "$1" "$top/$2" || return 1
    mounts+=("$top/$2")
    mount -o remount,bind,ro "$top/$2"
}

# ---- users -------------------------------------------------------------------
# Fixed numeric ids that no account has; setpriv needs no entry in
# /etc/passwd. A user is "uid:gid:groups", groups a comma list or empty.

user_a=61001:61001:
user_ag=61001:61001:61100
user_b=61002:61002:61100
user_c=61003:61003:61101
user_d=61004:61004:
group_g=61100
group_h=61101
# The unprivileged user of the shared-folder cases, and another one.
runner=61010:61010:
nobody_id=65534

# as USER COMMAND...: COMMAND under USER's ids, without root's capabilities.
as() {
    local uid gid groups
    IFS=: read -r uid gid groups <<<"$1"
    shift
    if [ -n "$groups" ]; then
        setpriv --reuid="$uid" --regid="$gid" --groups="$groups" --inh-caps=-all -- "$@"
    else
        setpriv --reuid="$uid" --regid="$gid" --clear-groups --inh-caps=-all -- "$@"
    fi
}

# ---- runs of the converter ---------------------------------------------------
# Every run is bounded (a hang is status 124) and starts with the default
# action for every signal, as from a terminal: a background job of a script
# would otherwise ignore SIGINT and SIGQUIT.

nolocks_log=""

# converter_command [--nolocks]: the words that start the converter.
converter_command() {
    command_words=(env --default-signal LC_ALL=C.UTF-8)
    if [ "${1-}" = --nolocks ]; then
        command_words+=("LD_PRELOAD=$preload" "TAVIMOR_NOLOCKS_LOG=$nolocks_log")
    fi
    command_words+=("$conv")
}

# convert [--as USER] [--nolocks] ARG...: sets status, and the output in
# $top/out and $top/err.
convert() {
    local user="" nolocks=""
    while :; do
        case $1 in
            --as) user=$2; shift 2 ;;
            --nolocks) nolocks=--nolocks; shift ;;
            *) break ;;
        esac
    done
    converter_command $nolocks
    local -a run=(timeout -k 5 60 "${command_words[@]}" "$@")
    if [ -n "$user" ]; then
        as "$user" "${run[@]}" >"$top/out" 2>"$top/err"
    else
        "${run[@]}" >"$top/out" 2>"$top/err"
    fi
    status=$?
}

# nolocks_flag TARGET: --nolocks for the target that runs under the shim.
nolocks_flag() { [ "$1" = nolocks ] && echo --nolocks; }

# alive PID: true while PID runs (a zombie has ended).
alive() {
    local state
    state=$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null) || return 1
    [ "$state" != Z ]
}

# wait_bounded PID SECONDS: PID's status; 124 after killing it when it
# outlives SECONDS.
wait_bounded() {
    local pid=$1 ticks=$(($2 * 50))
    while alive "$pid" && ((ticks-- > 0)); do
        sleep 0.02
    done
    if alive "$pid"; then
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        return 124
    fi
    wait "$pid"
}

milliseconds() { echo $(($(date +%s%N) / 1000000)); }

# ---- checks ------------------------------------------------------------------
# A case is begun, its expectations checked, and ended: it passes when
# none failed. Each failure is printed as it happens.

passed=()
failed=()
case_name=""
case_failures=0

case_start=0

begin() {
    case_name=$1
    case_failures=0
    case_start=$(milliseconds)
}

expect() {
    local what=$1
    shift
    if ! "$@"; then
        echo "  FAIL $case_name: $what"
        case_failures=$((case_failures + 1))
    fi
}

end() {
    local took=$(($(milliseconds) - case_start))
    if ((case_failures == 0)); then
        echo "  pass $case_name ($((took / 1000)).$((took % 1000 / 100)) s)"
        passed+=("$case_name")
    else
        failed+=("$case_name")
    fi
}

# hidden_in FOLDER: the hidden names in FOLDER, one a line.
hidden_in() { (cd "$1" && ls -A | grep -E '^\.tavimor-.*\.tmp$'); }
no_hidden() { [ -z "$(hidden_in "$1")" ]; }
same_file() { cmp -s "$1" "$2"; }
old_or_new() { cmp -s "$1" "$2" || cmp -s "$1" "$3"; }
status_is() { [ "$status" = "$1" ]; }
status_not() { [ "$status" != "$1" ]; }
err_has() { grep -qF -- "$1" "$top/err"; }
# After a run on the log $1: it failed, reporting the output as not made,
# the old log $2 is untouched, and the folder $3 holds the names $4 that
# it held before.
expect_refused() {
    expect "fails (status $status)" status_is 1
    expect "reports the output as not made ($(head -c 200 "$top/err"))" err_has "$1: $made_text"
    expect "X.log untouched" same_file "$2" "$ref/old.log"
    expect "the folder holds what it held" test "$(names_of "$3")" = "$4"
}

names_of() { (cd "$1" && ls -A | LC_ALL=C sort); }
