#!/usr/bin/env bash
# Start-up time (process start to window viewable) and peak memory of the
# window against an empty Qt window, and against one that shows a line of
# Japanese (the CJK font alone costs some 6 MB), under Xvfb. A measurement,
# not a test.
#
#   startup-measure.sh TAVIMOR BAREWINDOW [RUNS]
set -euo pipefail
TAVIMOR=$1
BARE=$2
RUNS=${3:-15}

WORK=$(mktemp -d)
XVFB=
cleanup() {
    [ -z "$XVFB" ] || kill "$XVFB" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" 2>/dev/null &
XVFB=$!
for _ in $(seq 200); do [ -s "$WORK/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n 1 "$WORK/display")"
export QT_QPA_PLATFORM=xcb

# Prints "milliseconds-to-window peak-kilobytes" for one start of PROGRAM.
measure() {
    local title=$1
    shift
    local start end pid
    start=$(date +%s%N)
    /usr/bin/time -f '%M' -o "$WORK/rss" "$@" >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 2000); do
        xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1 && break
        sleep 0.002
    done
    end=$(date +%s%N)
    sleep 0.3  # let it settle, so the peak includes the first paint
    pkill -TERM -P "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    echo "$(((end - start) / 1000000)) $(tail -n 1 "$WORK/rss")"
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

for _ in $(seq "$RUNS"); do
    measure 'bare window' "$BARE" >>"$WORK/bare"
    measure 'bare window' "$BARE" --japanese >>"$WORK/japanese"
    measure Tavimor "$TAVIMOR" >>"$WORK/tavimor"
done
bare_ms=$(cut -d' ' -f1 "$WORK/bare" | median)
bare_kb=$(cut -d' ' -f2 "$WORK/bare" | median)
jp_ms=$(cut -d' ' -f1 "$WORK/japanese" | median)
jp_kb=$(cut -d' ' -f2 "$WORK/japanese" | median)
tav_ms=$(cut -d' ' -f1 "$WORK/tavimor" | median)
tav_kb=$(cut -d' ' -f2 "$WORK/tavimor" | median)
echo "runs: $RUNS (medians)"
echo "bare Qt window: ${bare_ms} ms to window, ${bare_kb} KB peak"
echo "bare, Japanese: ${jp_ms} ms to window, ${jp_kb} KB peak"
echo "tavimor:        ${tav_ms} ms to window, ${tav_kb} KB peak"
ratio() {
    awk -v a="$tav_ms" -v b="$2" -v c="$tav_kb" -v d="$3" \
        -v what="$1" 'BEGIN {printf "against %s: start-up %.2fx (target 1.3x), peak memory %.2fx (target 1.2x)\n", what, a / b, c / d}'
}
ratio "the bare window" "$bare_ms" "$bare_kb"
ratio "the bare window with Japanese" "$jp_ms" "$jp_kb"
