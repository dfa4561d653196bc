#!/usr/bin/env bash
# The window as a person uses it: a virtual X server, the real program, and
# a real drag of files from another program onto its window.
#
#   e2e.sh TAVIMOR DRAGSOURCE
#
# Set TAVIMOR_SCREENSHOT=file.png to keep a picture of the window with a
# report box open.
set -euo pipefail

TAVIMOR=$1
DRAGSOURCE=$2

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
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Polls CONDITION (a command) every 50 ms for at most SECONDS.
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
# A child that has ended stays a zombie until it is waited for.
process_gone() { ! ps -o stat= -p "$1" 2>/dev/null | grep -qv '^Z'; }

# Finds the one visible window whose title is exactly TITLE.
find_window() {
    timeout 10 xdotool search --sync --onlyvisible --name "^$1\$" | head -n 1
}

# --- A display of our own: Xvfb picks a free number and tells us. ---
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
PIDS+=($!)
wait_for 10 file_has_content "$WORK/display" || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
export DISPLAY=":$(head -n 1 "$WORK/display")"
export QT_QPA_PLATFORM=xcb
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
unset WAYLAND_DISPLAY

# --- Fixtures: chat logs in code page 932 with CR LF line breaks. ---
# 太郎 = 91 BE 98 59, こんにちは = 82 B1 82 F1 82 C9 82 BF 82 CD
LOG=$'[10:00] <Party>: \x91\xbe\x98\x59(12)\r\n\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd\r\n[10:01] <Public> Bob(3)\r\n(wave\r\n'
WANT=$'\x91\xbe\x98\x59:\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd\r\nBob:(wave\r\n'
mkdir -p "$WORK/logs" "$WORK/later" "$WORK/sjis"
printf '%s' "$LOG" >"$WORK/logs/a.txt"
printf '%s' "$LOG" >"$WORK/logs/b.txt"
printf '%s' "$LOG" >"$WORK/later/c.txt"
printf '%s' "$LOG" >"$WORK/argument.txt"
# A name in Shift-JIS, as copied from Windows media: 95 5C is one character
# whose second byte is the backslash. Beside it, the name that reading those
# bytes as UTF-8 would make (U+FFFD, then the backslash), which must be left alone.
SJIS_NAME=$'\x95\x5c'
DECOY_NAME=$'\xef\xbf\xbd\x5c'
printf '%s' "$LOG" >"$WORK/sjis/$SJIS_NAME.txt"
printf '%s' "$LOG" >"$WORK/sjis/$DECOY_NAME.txt"
printf '%s' "$WANT" >"$WORK/want"

same_bytes() { cmp -s "$1" "$WORK/want"; }

# --- The program; the path on its command line must be ignored. ---
"$TAVIMOR" "$WORK/argument.txt" >"$WORK/tavimor.log" 2>&1 &
TAVIMOR_PID=$!
PIDS+=("$TAVIMOR_PID")
MAIN=$(find_window Tavimor) || fail "the main window did not appear"
[ -n "$MAIN" ] || fail "the main window did not appear"

geometry=$(xwininfo -id "$MAIN")
grep -q 'Absolute upper-left X:  0$' <<<"$geometry" || fail "window not at left 0: $geometry"
grep -q 'Absolute upper-left Y:  0$' <<<"$geometry" || fail "window not at top 0: $geometry"

# Drags FILE... from the drag source onto the main window.
drag() {
    : >"$WORK/dragsource.out"
    "$DRAGSOURCE" "$@" >"$WORK/dragsource.out" 2>"$WORK/dragsource.err" &
    local source_pid=$!
    PIDS+=("$source_pid")
    local source
    source=$(find_window 'tavimor drag source') || fail "the drag source did not appear"
    eval "$(xdotool getwindowgeometry --shell "$source")"
    xdotool mousemove --sync $((X + 60)) $((Y + 40)) mousedown 1
    local step
    # A few steps, so that both programs see the pointer travel; the last
    # one ends over the main window's controls.
    for step in 300 200 150 120 100; do
        xdotool mousemove --sync "$step" $((step * 60 / 100))
    done
    # Let go only once the source has heard the target accept the drag;
    # released earlier, the drop would be refused.
    wait_for 10 source_heard_accept || fail "the target did not accept the drag"
    xdotool mouseup 1
    wait_for 10 file_has_content "$WORK/dragsource.out" || fail "the drag did not end"
    [ "$(cat "$WORK/dragsource.out")" = copy ] || fail "the drop was not taken as a copy: $(cat "$WORK/dragsource.out")"
    LAST_SOURCE=$source_pid
}

# Ends the drag source once the target has what it needs from it.
end_source() {
    kill "$LAST_SOURCE" 2>/dev/null || true
    wait "$LAST_SOURCE" 2>/dev/null || true
}

# Dismisses the report box BOX with the keyboard, as a person would.
dismiss() {
    xdotool windowfocus --sync "$1" key Return
    wait_for 10 not_viewable "$1" || fail "the report box did not close"
}

# --- Two files in one drop: one conversion after the other. ---
drag "$WORK/logs/a.txt" "$WORK/logs/b.txt"
BOX=$(find_window 完了) || fail "no completion box for a.txt"
[ -n "$BOX" ] || fail "no completion box for a.txt"
end_source
same_bytes "$WORK/logs/a.log" || fail "a.log: $(od -c "$WORK/logs/a.log" | head)"
[ ! -e "$WORK/logs/b.log" ] || fail "b.txt was converted before a.txt's report was dismissed"
if [ -n "${TAVIMOR_SCREENSHOT:-}" ]; then
    import -window root "$TAVIMOR_SCREENSHOT"
fi
dismiss "$BOX"
BOX=$(find_window 完了) || fail "no completion box for b.txt"
[ -n "$BOX" ] || fail "no completion box for b.txt"
same_bytes "$WORK/logs/b.log" || fail "b.log: $(od -c "$WORK/logs/b.log" | head)"
dismiss "$BOX"

# --- A file whose name is not UTF-8 is converted under its own bytes. ---
drag "$WORK/sjis/$SJIS_NAME.txt"
BOX=$(find_window 完了) || fail "no completion box for the Shift-JIS name"
[ -n "$BOX" ] || fail "no completion box for the Shift-JIS name"
end_source
same_bytes "$WORK/sjis/$SJIS_NAME.log" || fail "the Shift-JIS name's log: $(ls "$WORK/sjis" | od -c)"
dismiss "$BOX"
[ ! -e "$WORK/sjis/$DECOY_NAME.log" ] || fail "the lossy decoding of the name was converted"

# --- Closing the window while a report is open ends the program with 0. ---
drag "$WORK/later"
BOX=$(find_window 完了) || fail "no completion box for the dropped folder"
[ -n "$BOX" ] || fail "no completion box for the dropped folder"
end_source
same_bytes "$WORK/later/c.log" || fail "c.log: $(od -c "$WORK/later/c.log" | head)"
"$DRAGSOURCE" --close "$MAIN"
wait_for 10 process_gone "$TAVIMOR_PID" || fail "the window did not close while its report box was open"
status=0
wait "$TAVIMOR_PID" || status=$?
[ "$status" -eq 0 ] || fail "exit code $status: $(cat "$WORK/tavimor.log")"
[ ! -e "$WORK/argument.log" ] || fail "a path on the command line was converted"

# --- No window system at all: a message, and still exit code 0. ---
status=0
DISPLAY= timeout 20 "$TAVIMOR" >"$WORK/nodisplay.log" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "exit code $status without a display: $(cat "$WORK/nodisplay.log")"
grep -qi 'display' "$WORK/nodisplay.log" || fail "no word on the missing display: $(cat "$WORK/nodisplay.log")"

echo "PASS"
