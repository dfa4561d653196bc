# What the end-to-end runs of the window share (e2e.sh for the Qt window,
# windows/e2e-wine.sh for the Win32 one under Wine; windows/with-display.sh
# for its display): a scratch folder, a virtual X server of the run's own,
# the chat log fixtures, real drags from the project's drag source, and the
# checks. Sourced by bash scripts that run under `set -euo pipefail`.
#
# The sourcing script sets DRAGSOURCE before it drags, and defines
#   drag_path  the points the pointer passes on its way to the window, one
#              "X Y" a line, the last one over the window's controls;
#   dismiss    BOX: closes the report box BOX as a person would;
#   end_more   (if it has more to end than its processes) called at exit.
# DRAG_PAUSE is the seconds to let both sides see each step (0 unless set).

WORK=$(mktemp -d)
PIDS=()
end_more() { :; }
cleanup() {
    local pid
    for pid in "${PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${PIDS[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    end_more
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Polls CONDITION (a command) every 50 ms for at most SECONDS, counted by
# the clock: a condition can take a while to answer itself.
wait_for() {
    local deadline=$((SECONDS + $1))
    shift
    while ! "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

file_has_content() { [ -s "$1" ]; }
source_heard_accept() { grep -q '^action copy$' "$WORK/dragsource.err"; }
is_viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable'; }
not_viewable() { ! is_viewable "$1"; }
# A child that has ended stays a zombie until it is waited for.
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
# Waits for COUNT (1 unless told) windows titled TITLE and prints the newest.
# Generous: Wine setting up a prefix on a busy machine has taken over 20 s.
find_window() {
    local count=${2:-1}
    wait_for 60 count_named "$1" "$count" || return 1
    windows_named "$1" | tail -n 1
}

# A display of our own: Xvfb picks a free number and tells us.
start_display() {
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
    PIDS+=($!)
    wait_for 10 file_has_content "$WORK/display" || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
    export DISPLAY=":$(head -n 1 "$WORK/display")"
    export QT_QPA_PLATFORM=xcb
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
    unset WAYLAND_DISPLAY
}

# Chat logs in code page 932 with CR LF line breaks, and what each becomes.
# 太郎 = 91 BE 98 59, こんにちは = 82 B1 82 F1 82 C9 82 BF 82 CD
LOG=$'[10:00] <Party>: \x91\xbe\x98\x59(12)\r\n\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd\r\n[10:01] <Public> Bob(3)\r\n(wave\r\n'
WANT=$'\x91\xbe\x98\x59:\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd\r\nBob:(wave\r\n'

# Writes the log to each PATH, making its folder.
put_log() {
    local path
    for path in "$@"; do
        mkdir -p "$(dirname "$path")"
        printf '%s' "$LOG" >"$path"
    done
}

# The fixtures every run drops: two logs for one drop, one in a folder of
# its own, and one named only on the program's command line.
make_fixtures() {
    put_log "$WORK/logs/a.txt" "$WORK/logs/b.txt" "$WORK/later/c.txt" "$WORK/argument.txt"
    printf '%s' "$WANT" >"$WORK/want"
}

same_bytes() { cmp -s "$1" "$WORK/want"; }
expect_log() { same_bytes "$1" || fail "$(basename "$1"): $(od -c "$1" | head)"; }

# Starts the program, COMMAND..., with its output in tavimor.log, and waits
# for its main window: TAVIMOR_PID and MAIN.
start_program() {
    "$@" >"$WORK/tavimor.log" 2>&1 &
    TAVIMOR_PID=$!
    PIDS+=("$TAVIMOR_PID")
    MAIN=$(find_window Tavimor) || fail "the main window did not appear"
    [ -n "$MAIN" ] || fail "the main window did not appear"
}

# Waits for the COUNTth (1 unless told) open completion box, the one for
# WHAT, into BOX.
completion_box() {
    BOX=$(find_window 完了 "${2:-1}") || fail "no completion box for $1"
    [ -n "$BOX" ] || fail "no completion box for $1"
}

screenshot() {
    if [ -n "${TAVIMOR_SCREENSHOT:-}" ]; then
        import -window root "$TAVIMOR_SCREENSHOT"
    fi
}

# Drags FILE... from the drag source onto the main window, along drag_path.
# The source is left running (LAST_SOURCE) until end_source.
drag() {
    : >"$WORK/dragsource.out"
    : >"$WORK/dragsource.err"
    "$DRAGSOURCE" "$@" >"$WORK/dragsource.out" 2>"$WORK/dragsource.err" &
    LAST_SOURCE=$!
    PIDS+=("$LAST_SOURCE")
    local source point points
    source=$(find_window 'tavimor drag source') || fail "the drag source did not appear"
    eval "$(xdotool getwindowgeometry --shell "$source")"
    xdotool mousemove --sync $((X + 60)) $((Y + 40)) mousedown 1
    sleep "${DRAG_PAUSE:-0}"
    # A few steps, so that both programs see the pointer travel.
    mapfile -t points < <(drag_path)
    for point in "${points[@]}"; do
        # Unquoted: "X Y" is two arguments.
        xdotool mousemove --sync $point
        sleep "${DRAG_PAUSE:-0}"
    done
    # Let go only once the source has heard the target accept the drag;
    # released earlier, the drop would be refused.
    wait_for 10 source_heard_accept || fail "the target did not accept the drag: $(cat "$WORK/dragsource.err")"
    xdotool mouseup 1
    wait_for 10 file_has_content "$WORK/dragsource.out" || fail "the drag did not end"
    [ "$(cat "$WORK/dragsource.out")" = copy ] || fail "the drop was not taken as a copy: $(cat "$WORK/dragsource.out")"
}

# Ends the drag source once the target has what it needs from it.
end_source() {
    kill "$LAST_SOURCE" 2>/dev/null || true
    wait "$LAST_SOURCE" 2>/dev/null || true
}

# Two files in one drop: a.txt is converted and reported, and b.txt waits
# for that report (in BOX) to be dismissed. The source is left running.
drop_two_logs() {
    drag "$WORK/logs/a.txt" "$WORK/logs/b.txt"
    completion_box a.txt
    expect_log "$WORK/logs/a.log"
    b_still_waits
}
b_still_waits() {
    [ ! -e "$WORK/logs/b.log" ] || fail "b.txt was converted before a.txt's report was dismissed"
}

# Once a.txt's report is dismissed: b.txt converted and reported.
second_of_two_logs() {
    wait_for 20 file_has_content "$WORK/logs/b.log" || fail "b.txt was not converted"
    completion_box b.txt
    expect_log "$WORK/logs/b.log"
    dismiss "$BOX"
}

# Closing the window while a report is open ends the program with 0, and a
# path on its command line was never converted.
close_with_report_open() {
    drag "$WORK/later"
    completion_box "the dropped folder"
    end_source
    expect_log "$WORK/later/c.log"
    "$DRAGSOURCE" --close "$MAIN"
    wait_for 20 process_gone "$TAVIMOR_PID" || fail "the program did not end when its window was closed"
    local status=0
    wait "$TAVIMOR_PID" || status=$?
    [ "$status" -eq 0 ] || fail "exit code $status: $(cat "$WORK/tavimor.log")"
    [ ! -e "$WORK/argument.log" ] || fail "a path on the command line was converted"
}
