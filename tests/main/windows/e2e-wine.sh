#!/usr/bin/env bash
# tavimor.exe as a person uses it, under Wine on a virtual X server: real
# drags from the project's own drag source (a Linux program, tests/main)
# onto the Windows window, which Wine turns into WM_DROPFILES.
#
#   e2e-wine.sh WINE_RUN PREFIX TAVIMOR_EXE DRAGSOURCE [DPI]
#
# WINE_RUN is scripts/wine-run, PREFIX a Wine prefix of the test's own
# (made on first use), DPI the screen's (96 unless told). It runs under
# C.UTF-8, where Wine's code page is 1252, so nothing leans on 932.
# Set TAVIMOR_SCREENSHOT=file.png to keep a picture of the window with a
# report box open; TAVIMOR_STARTUP_TIME=file gets the seconds from start to
# the window on screen.
set -euo pipefail

WINE_RUN=$1
PREFIX=$2
TAVIMOR=$3
DRAGSOURCE=$4
DPI=${5:-96}

WORK=$(mktemp -d)
PIDS=()
cleanup() {
    local pid
    for pid in "${PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${PIDS[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    # The server of our own prefix, and with it every Wine process in it.
    WINEPREFIX=$PREFIX timeout -k 5 30 wineserver -k 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

wait_for() {
    local seconds=$1
    shift
    local tries=$((seconds * 20))
    while ! "$@"; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.05
    done
}

file_has_content() { [ -s "$1" ]; }
source_heard_accept() { grep -q '^action copy$' "$WORK/dragsource.err"; }
is_viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable'; }
not_viewable() { ! is_viewable "$1"; }
process_gone() { ! ps -o stat= -p "$1" 2>/dev/null | grep -qv '^Z'; }

# The visible windows whose title is exactly TITLE. xdotool can fail with
# BadWindow while other windows close: it is asked again.
windows_named() {
    local tries
    for tries in 1 2 3 4 5; do
        if xdotool search --onlyvisible --name "^$1\$" 2>/dev/null; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}
count_named() { [ "$(windows_named "$1" | wc -l)" -ge "$2" ]; }
# Waits for COUNT windows titled TITLE and prints the newest.
find_window() {
    local count=${2:-1}
    wait_for 20 count_named "$1" "$count" || return 1
    windows_named "$1" | tail -n 1
}

wine_run() { TAVIMOR_WINE_TIMEOUT=${TAVIMOR_WINE_TIMEOUT:-120} "$WINE_RUN" "$PREFIX" "$@"; }

# --- A display of our own. ---
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
PIDS+=($!)
wait_for 10 file_has_content "$WORK/display" || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
export DISPLAY=":$(head -n 1 "$WORK/display")"
export QT_QPA_PLATFORM=xcb
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export TAVIMOR_WINE_LOCALE=C.UTF-8
unset WAYLAND_DISPLAY

# --- The prefix: the font the captions were laid out for, as the
# Japanese gothic that Linux has (its full-width name is the key Wine
# looks up), and the screen's DPI. ---
if [ ! -f "$PREFIX/system.reg" ]; then
    mkdir -p "$PREFIX"
    TAVIMOR_WINE_TIMEOUT=300 wine_run wineboot --init >/dev/null 2>&1 || fail "the Wine prefix could not be made"
fi
wine_run reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'ＭＳ Ｐゴシック' /d IPAPGothic /f >/dev/null 2>&1 \
    || fail "the font replacement could not be set"
# Report boxes are drawn in the system's dialog font, which has no Japanese
# letters; Windows links it to a Japanese font, and so does this prefix.
wine_run reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v Tahoma \
    /t REG_MULTI_SZ /d 'ipagp.ttf,IPAPGothic' /f >/dev/null 2>&1 || fail "the font link could not be set"
wine_run reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$DPI" /f >/dev/null 2>&1 \
    || fail "the DPI could not be set"
WINEPREFIX=$PREFIX timeout -k 5 30 wineserver -w 2>/dev/null || true

# --- Fixtures: chat logs in code page 932 with CR LF line breaks. ---
LOG=$'[10:00] <Party>: \x91\xbe\x98\x59(12)\r\n\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd\r\n[10:01] <Public> Bob(3)\r\n(wave\r\n'
WANT=$'\x91\xbe\x98\x59:\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd\r\nBob:(wave\r\n'
mkdir -p "$WORK/logs" "$WORK/later" "$WORK/ソ"
printf '%s' "$LOG" >"$WORK/logs/a.txt"
printf '%s' "$LOG" >"$WORK/logs/b.txt"
printf '%s' "$LOG" >"$WORK/later/c.txt"
printf '%s' "$LOG" >"$WORK/ソ/한국어.txt"
printf '%s' "$LOG" >"$WORK/argument.txt"
printf '%s' "$WANT" >"$WORK/want"
same_bytes() { cmp -s "$1" "$WORK/want"; }

# --- The program; the path on its command line must be ignored. ---
started=$(date +%s.%N)
wine_run "$TAVIMOR" "Z:$(printf '%s' "$WORK/argument.txt" | tr / '\\')" >"$WORK/tavimor.log" 2>&1 &
TAVIMOR_PID=$!
PIDS+=("$TAVIMOR_PID")
MAIN=$(find_window Tavimor) || fail "the main window did not appear"
[ -n "$MAIN" ] || fail "the main window did not appear"
shown=$(date +%s.%N)
if [ -n "${TAVIMOR_STARTUP_TIME:-}" ]; then
    awk -v a="$started" -v b="$shown" 'BEGIN { printf "%.2f\n", b - a }' >"$TAVIMOR_STARTUP_TIME"
fi

# With no window manager Wine puts the frame exactly where the program
# asks; the X window is the client area inside it. The frame's outer
# edge at 0,0 and its outer size as designed, scaled to the DPI.
scaled() { echo $((($1 * DPI + 48) / 96)); }
eval "$(xwininfo -id "$MAIN" | awk -F: '
    /Absolute upper-left X/ { printf "CX=%d\n", $2 }
    /Absolute upper-left Y/ { printf "CY=%d\n", $2 }
    /Width/ { printf "CW=%d\n", $2 }
    /Height/ { printf "CH=%d\n", $2 }')"
[ "$CX" -ge 1 ] && [ "$CX" -le 12 ] || fail "client area not just inside a frame at 0,0: x $CX"
[ $((CW + 2 * CX)) -eq "$(scaled 210)" ] || fail "outer width $((CW + 2 * CX)), not $(scaled 210)"
[ $((CY + CH + CX)) -eq "$(scaled 151)" ] || fail "outer height $((CY + CH + CX)), not $(scaled 151)"

# Drags FILE... from the drag source onto the main window's controls.
drag() {
    : >"$WORK/dragsource.out"
    : >"$WORK/dragsource.err"
    "$DRAGSOURCE" "$@" >"$WORK/dragsource.out" 2>"$WORK/dragsource.err" &
    local source_pid=$!
    PIDS+=("$source_pid")
    local source
    source=$(find_window 'tavimor drag source') || fail "the drag source did not appear"
    eval "$(xdotool getwindowgeometry --shell "$source")"
    xdotool mousemove --sync $((X + 60)) $((Y + 40)) mousedown 1
    sleep 0.1
    local step
    for step in 300 200 150 120; do
        xdotool mousemove --sync "$((CX + step * CW / 400))" "$((CY + step * CH / 400))"
        sleep 0.1
    done
    wait_for 10 source_heard_accept || fail "the target did not accept the drag: $(cat "$WORK/dragsource.err")"
    xdotool mouseup 1
    wait_for 10 file_has_content "$WORK/dragsource.out" || fail "the drag did not end"
    [ "$(cat "$WORK/dragsource.out")" = copy ] || fail "the drop was not taken as a copy: $(cat "$WORK/dragsource.out")"
    kill "$source_pid" 2>/dev/null || true
    wait "$source_pid" 2>/dev/null || true
}

# Asks the box BOX to close, as its close button would, and waits for it.
dismiss() {
    "$DRAGSOURCE" --close "$1"
    wait_for 10 not_viewable "$1" || fail "the report box did not close"
}

# --- Two files in one drop, and a second drop while the first box is
# open: a folder ソ holding 한국어.txt, handled at once, nested. ---
drag "$WORK/logs/a.txt" "$WORK/logs/b.txt"
FIRST=$(find_window 完了) || fail "no completion box for a.txt"
same_bytes "$WORK/logs/a.log" || fail "a.log: $(od -c "$WORK/logs/a.log" | head)"
[ ! -e "$WORK/logs/b.log" ] || fail "b.txt was converted before a.txt's report was dismissed"
drag "$WORK/ソ"
wait_for 20 file_has_content "$WORK/ソ/한국어.log" || fail "the second drop was not handled while the box was open"
NESTED=$(find_window 完了 2) || fail "no completion box for 한국어.txt"
same_bytes "$WORK/ソ/한국어.log" || fail "한국어.log: $(od -c "$WORK/ソ/한국어.log" | head)"
if [ -n "${TAVIMOR_SCREENSHOT:-}" ]; then
    import -window root "$TAVIMOR_SCREENSHOT"
fi
dismiss "$NESTED"
[ ! -e "$WORK/logs/b.log" ] || fail "b.txt was converted before a.txt's report was dismissed"
dismiss "$FIRST"
wait_for 20 file_has_content "$WORK/logs/b.log" || fail "b.txt was not converted"
BOX=$(find_window 完了) || fail "no completion box for b.txt"
same_bytes "$WORK/logs/b.log" || fail "b.log: $(od -c "$WORK/logs/b.log" | head)"
dismiss "$BOX"

# --- Closing the window while a report is open ends the program with 0. ---
drag "$WORK/later"
BOX=$(find_window 完了) || fail "no completion box for the dropped folder"
same_bytes "$WORK/later/c.log" || fail "c.log: $(od -c "$WORK/later/c.log" | head)"
"$DRAGSOURCE" --close "$MAIN"
wait_for 20 process_gone "$TAVIMOR_PID" || fail "the program did not end when its window was closed"
status=0
wait "$TAVIMOR_PID" || status=$?
[ "$status" -eq 0 ] || fail "exit code $status: $(cat "$WORK/tavimor.log")"
[ ! -e "$WORK/argument.log" ] || fail "a path on the command line was converted"

echo "PASS"
