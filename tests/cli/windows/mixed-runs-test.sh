#!/bin/bash
# The Linux tavimor-convert and tavimor-convert.exe under Wine replacing
# the same log in the same folder, over and over, at the same time. Each
# sweeps the folder and meets the other's hidden files (Wine holds no
# Linux lock, Linux honours no Windows share mode): neither may ever take
# the other's live file for a leftover. Every conversion must succeed, the
# log must end whole, and no hidden file may be left.
#   mixed-runs-test.sh WINE_RUN PREFIX EXE LINUX_EXE
# Without the Linux build (make build) there is nothing to run against:
# the test is skipped (77).
set -eu
wine_run=$1
prefix=$2
exe=$3
linux_exe=$4

if [ ! -x "$linux_exe" ]; then
    echo "skipped: no Linux build at $linux_exe"
    exit 77
fi
umask 022
dir=$(mktemp -d)
linux_loop=
cleanup() {
    if [ -n "$linux_loop" ]; then kill "$linux_loop" 2>/dev/null || true; fi
    rm -rf "$dir"
}
trap cleanup EXIT
mkdir "$dir/logs"
# Big enough that a conversion takes a while, so that runs overlap.
yes "$(printf '[10:00] <Party>  Alice(1)\r\nhello there, how are you\r')" | head -n 40000 >"$dir/logs/chat.txt"
printf 'old' >"$dir/logs/chat.log"
want=$(yes "$(printf 'Alice:hello there, how are you\r')" | head -n 20000 | md5sum)
win=$(printf 'Z:%s' "$dir/logs/chat.txt" | tr / '\\')

# Each process converts the log many times over: the same file named again
# is converted again.
repeat() { for _ in $(seq "$1"); do printf '%s\n' "$2"; done; }
mapfile -t linux_args < <(repeat 20 "$dir/logs/chat.txt")
mapfile -t wine_args < <(repeat 100 "$win")

# Linux runs, one after another, until the Windows runs are over.
(
    while [ ! -e "$dir/stop" ]; do
        status=0
        "$linux_exe" "${linux_args[@]}" >"$dir/linux.out" 2>"$dir/linux.err" || status=$?
        if [ "$status" -ne 0 ] || [ -s "$dir/linux.err" ]; then
            { echo "status $status"; cat "$dir/linux.err"; } >>"$dir/linux.failures"
        fi
        echo run >>"$dir/linux.runs"
    done
) &
linux_loop=$!

wine_failures=0
for round in 1 2 3 4; do
    status=0
    TAVIMOR_WINE_TIMEOUT=300 "$wine_run" "$prefix" "$exe" "${wine_args[@]}" >"$dir/wine.out" 2>"$dir/wine.err" ||
        status=$?
    done_lines=$(grep -c 'コンバートが完了しました' "$dir/wine.out" || true)
    if [ "$status" -ne 0 ] || [ "$done_lines" -ne 100 ] || [ -s "$dir/wine.err" ]; then
        echo "Windows round $round: status $status, $done_lines of 100 converted"
        head -5 "$dir/wine.err"
        wine_failures=$((wine_failures + 1))
    fi
done
touch "$dir/stop"
wait "$linux_loop"
linux_loop=

linux_runs=$(wc -l <"$dir/linux.runs")
. "$(dirname "$0")/check.sh"
check "400 Windows conversions, every one done" '[ "$wine_failures" -eq 0 ]'
check "$linux_runs Linux runs of 20 conversions meanwhile, every one done" \
    '[ "$linux_runs" -ge 2 ] && [ ! -e "$dir/linux.failures" ]'
check "the log is whole" '[ "$(md5sum <"$dir/logs/chat.log")" = "$want" ]'
check "no hidden file is left" '[ -z "$(find "$dir/logs" -name ".tavimor-*")" ]'
if [ "$failures" -ne 0 ]; then
    echo "--- Linux failures"; head -20 "$dir/linux.failures" 2>/dev/null || true
    ls -la "$dir/logs"
    exit 1
fi
