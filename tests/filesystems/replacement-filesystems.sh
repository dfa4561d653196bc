#!/bin/bash
# The replacement of X.log on real file systems, mounted here for the run:
# ext4, xfs, btrfs and tmpfs, ntfs-3g and a bindfs view (FUSE), a
# read-only mount, a full disk, and "nolocks", an ext4 disk on which a
# preloaded library takes away unnamed files and locks as NFS without a
# lock manager does. Each case prints "pass" or its failures; the end
# lists what each file system carried over.
#   replacement-filesystems.sh CONVERTER NOLOCKS_LIBRARY
# Exits 77 (skipped) without root or when no loop device can be mounted.
set -u

skip() {
    echo "SKIPPED: $*"
    exit 77
}

[ $# = 2 ] || { echo "usage: $0 CONVERTER NOLOCKS_LIBRARY" >&2; exit 2; }
[ "$(id -u)" = 0 ] || skip "needs root: it mounts file systems and runs as other users"
for tool in mkfs.ext4 mkfs.xfs mkfs.btrfs mkfs.ntfs ntfs-3g bindfs setfacl getfacl setfattr getfattr \
    chattr setpriv losetup timeout mkfifo; do
    command -v "$tool" >/dev/null || skip "$tool is missing (scripts/install-deps installs it)"
done
# SIGQUIT and SIGXCPU would dump cores of the killed runs.
ulimit -c 0

here=$(cd "$(dirname "$0")" && pwd)
top=$(mktemp -d)
source "$here/lib.sh"
source "$here/cases-replace.sh"
source "$here/cases-users.sh"
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
# The other users of the cases must reach the mounts and the programs.
chmod 0755 "$top"

# ---- the programs ------------------------------------------------------------

mkdir "$top/bin"
cp "$1" "$top/bin/tavimor-convert"
cp "$2" "$top/bin/libnolocks.so"
chmod 0755 "$top/bin"/*
conv=$top/bin/tavimor-convert
nolocks_log=$top/nolocks-names
: >"$nolocks_log"
chmod 0666 "$nolocks_log"

# A sanitized converter wants its runtime first of all libraries: it is
# preloaded before the shim.
asan=$(ldd "$conv" | awk '$1 ~ /^libasan\.so/ { print $3 }')
preload=$top/bin/libnolocks.so
[ -n "$asan" ] && preload=$asan:$preload
nolocks_reason=""
if LD_PRELOAD=$top/bin/libnolocks.so flock -n "$top" true 2>/dev/null; then
    nolocks_reason="the preloaded library does not take flock away"
elif ! env LD_PRELOAD="$preload" "$conv" --version >/dev/null 2>"$top/err"; then
    nolocks_reason="the converter does not start with LD_PRELOAD=$preload: $(head -c 300 "$top/err")"
fi

# ---- the logs ----------------------------------------------------------------
# big.txt: tens of megabytes, so that a kill finds the run at work;
# mid.txt: more than the full disk has room for; small.txt: a few entries.

ref=$top/ref
mkdir "$ref"
entries() {
    awk -v n="$1" 'BEGIN { for (i = 0; i < n; i++)
        printf "12:%02d <Party>  Alice(12)\r\nhello from the party %d\r\n12:%02d <Public> Bob(7)\r\nhi all %d\r\n",
            i % 60, i, i % 60, i }'
}
# A sanitized converter is about ten times slower: a quarter of the log
# keeps its kills as many and the run as short.
if [ -n "$asan" ]; then
    entries 60000 >"$ref/big.txt"
else
    entries 250000 >"$ref/big.txt"
fi
entries 16000 >"$ref/mid.txt"
entries 3 >"$ref/small.txt"
awk 'BEGIN { for (i = 0; i < 20000; i++) printf "Old:line %d of the earlier log\r\n", i }' >"$ref/old.log"
chmod 0644 "$ref"/*
if ! "$conv" "$ref/big.txt" "$ref/mid.txt" "$ref/small.txt" >/dev/null 2>"$top/err"; then
    echo "the logs do not convert on $top: $(cat "$top/err")"
    exit 1
fi

# ---- the file systems --------------------------------------------------------

targets=()
skipped=()
declare -A dir_of

# add_target NAME FOLDER MOUNT...: NAME joins the matrix when MOUNT works.
add_target() {
    local name=$1 folder=$2
    shift 2
    if "$@" 2>"$top/err" && mkdir -p "$folder" && chmod 0755 "$folder"; then
        targets+=("$name")
        dir_of[$name]=$folder
    else
        echo "skip $name: cannot be mounted: $(tr '\n' ' ' <"$top/err")"
        skipped+=("$name (cannot be mounted)")
    fi
}

mount_image ext4 256M mkfs.ext4 -q -F 2>"$top/err" ||
    skip "no ext4 image can be loop-mounted: $(tr '\n' ' ' <"$top/err")"
targets+=(ext4)
dir_of[ext4]=$top/ext4/cases
mkdir -p "${dir_of[ext4]}"
add_target xfs "$top/xfs/cases" mount_image xfs 300M mkfs.xfs -q -f
add_target btrfs "$top/btrfs/cases" mount_image btrfs 256M mkfs.btrfs -q -f
add_target tmpfs "$top/tmpfs/cases" mount_tmpfs tmpfs 256m
if [ -c /dev/fuse ]; then
    add_target ntfs-3g "$top/ntfs/cases" mount_ntfs ntfs 256M
    mkdir -p "$top/ext4/viewed"
    add_target bindfs "$top/bindfs/cases" mount_bindfs "$top/ext4/viewed" bindfs
else
    skipped+=("ntfs-3g and bindfs (no /dev/fuse)")
fi
if [ -z "$nolocks_reason" ]; then
    add_target nolocks "$top/nolocks/cases" mount_image nolocks 256M mkfs.ext4 -q -F
else
    echo "skip nolocks: $nolocks_reason"
    skipped+=("nolocks ($nolocks_reason)")
fi
has_target() { [[ " ${targets[*]} " = *" $1 "* ]]; }

mkdir -p "$top/ext4/ro-source"
cp "$ref/small.txt" "$top/ext4/ro-source/X.txt"
cp "$ref/old.log" "$top/ext4/ro-source/X.log"
read_only_ok=yes
mount_readonly "$top/ext4/ro-source" readonly 2>"$top/err" || {
    read_only_ok=""
    skipped+=("read-only mount ($(tr '\n' ' ' <"$top/err"))")
}
full_ok=yes
mount_tmpfs full 4m 2>"$top/err" || {
    full_ok=""
    skipped+=("full disk ($(tr '\n' ' ' <"$top/err"))")
}

echo "file systems: ${targets[*]}"

# ---- the matrix --------------------------------------------------------------

for t in "${targets[@]}"; do
    carry_over "$t" "${dir_of[$t]}"
    taken_back "$t" "${dir_of[$t]}"
    kill_loop "$t" "${dir_of[$t]}"
    together "$t" "${dir_of[$t]}"
done
if has_target nolocks; then
    nolocks_names "${dir_of[nolocks]}"
    nolocks_leftover "${dir_of[nolocks]}"
fi
has_target bindfs && through_view_and_direct "$top/ext4/viewed" "$top/bindfs"
# Ownership, modes and ACLs as the kernel keeps them: not on ntfs-3g (one
# owner for all) nor through bindfs (which acts as root).
for t in ext4 xfs btrfs tmpfs nolocks; do
    has_target "$t" || continue
    sweep "$t" "${dir_of[$t]}" 1777
    sweep "$t" "${dir_of[$t]}" 0777
    write_only "$t" "${dir_of[$t]}"
    never_wider "$t" "${dir_of[$t]}"
done
for t in ext4 xfs btrfs; do
    has_target "$t" || continue
    flagged_log "$t" "${dir_of[$t]}" a
    flagged_log "$t" "${dir_of[$t]}" i
done
[ -n "$read_only_ok" ] && read_only "$top/ext4/ro-source" "$top/readonly"
[ -n "$full_ok" ] && full_disk "$top/full"

# ---- summary -----------------------------------------------------------------

echo
echo "carried over from the old X.log (n/a: the file system would not set it on the old one):"
printf '  %s\n' "${carried[@]}"
((${#skipped[@]} > 0)) && printf 'skipped: %s\n' "${skipped[@]}"
echo "${#passed[@]} cases passed, ${#failed[@]} failed"
((${#failed[@]} > 0)) && printf '  failed: %s\n' "${failed[@]}"
((${#failed[@]} == 0))
