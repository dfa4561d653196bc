#!/usr/bin/env bash
# Real drags onto the Qt window on a Wayland-only session. weston's
# headless compositor has no pointer to drag with; sway's has none either,
# but it takes the virtual pointer that wayvnc gives its seat on start
# (no VNC client is needed), and its own IPC moves and presses that
# pointer. The drag source is the project's own, a Wayland client here.
#
#   wayland-drag.sh TAVIMOR DRAGSOURCE
# Exits 77 (skipped) without sway, swaymsg, wayvnc or python3.
set -euo pipefail

TAVIMOR=$1
DRAGSOURCE=$2
for tool in sway swaymsg wayvnc python3; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is missing (scripts/install-deps installs it)" >&2
        exit 77
    fi
done

. "$(dirname "$0")/e2e-lib.sh"

# sway refuses to run as root: as root it runs as nobody, in a runtime
# folder of nobody's that root's clients reach all the same.
RUN=$(mktemp -d)
as_compositor=()
if [ "$(id -u)" -eq 0 ]; then
    chown nobody "$RUN"
    as_compositor=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
end_more() { rm -rf "$RUN"; }
# Both windows float where the test can find them: the window at the
# top-left corner, the drag source beside it.
cat >"$RUN/config" <<'EOT'
output HEADLESS-1 resolution 800x600
xwayland disable
default_floating_border none
for_window [title="^Tavimor$"] floating enable, move position 0 0
for_window [title="^tavimor drag source$"] floating enable, move position 400 300
EOT
chmod 644 "$RUN/config"
env -i PATH="$PATH" HOME="$RUN" XDG_RUNTIME_DIR="$RUN" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
    WLR_RENDERER=pixman "${as_compositor[@]}" sway -c "$RUN/config" >"$WORK/sway.log" 2>&1 &
PIDS+=($!)
sway_socket() { ls "$RUN"/sway-ipc.*.sock 2>/dev/null | head -n 1; }
wait_for 10 sway_socket >/dev/null || fail "sway did not start: $(cat "$WORK/sway.log")"
export SWAYSOCK XDG_RUNTIME_DIR=$RUN WAYLAND_DISPLAY QT_QPA_PLATFORM=wayland
SWAYSOCK=$(sway_socket)
WAYLAND_DISPLAY=$(cd "$RUN" && ls wayland-* | grep -v '\.lock$' | head -n 1)
unset DISPLAY

wayvnc --unix-socket -o HEADLESS-1 "$RUN/vnc" >"$WORK/wayvnc.log" 2>&1 &
PIDS+=($!)
has_pointer() { swaymsg -t get_seats -r | grep -q '"type": "pointer"'; }
wait_for 10 has_pointer || fail "the seat got no virtual pointer: $(cat "$WORK/wayvnc.log")"

# The visible windows titled exactly TITLE, by sway's id, oldest first.
windows_named() {
    swaymsg -t get_tree -r | python3 -c '
import json, sys
def walk(node):
    if node.get("name") == sys.argv[1] and node.get("visible") and node.get("pid"):
        print(node["id"])
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))' "$1"
}
gone() { [ -z "$(swaymsg -t get_tree -r | python3 -c '
import json, sys
def walk(node):
    return node["id"] == int(sys.argv[1]) or any(walk(c) for c in node.get("nodes", []) + node.get("floating_nodes", []))
print("here" if walk(json.load(sys.stdin)) else "")' "$1")" ]; }
pointer() { swaymsg -q "seat seat0 cursor $*"; }

# From the middle of the drag source to the window's controls, a step at a
# time; the pointer then stirs over the window until the source hears the
# drop accepted, and lets go.
accepted_after_a_stir() {
    pointer move "$STIR" 0
    STIR=$((-STIR))
    source_heard_accept
}
drag() {
    : >"$WORK/dragsource.out"
    : >"$WORK/dragsource.err"
    "$DRAGSOURCE" "$@" >"$WORK/dragsource.out" 2>"$WORK/dragsource.err" &
    LAST_SOURCE=$!
    PIDS+=("$LAST_SOURCE")
    find_window 'tavimor drag source' >/dev/null || fail "the drag source did not appear"
    sleep 0.3
    pointer set 460 340
    pointer press button1
    local step
    for step in 1 2 3 4; do
        pointer set $((460 - step * 90)) $((340 - step * 70))
        sleep 0.1
    done
    STIR=1
    wait_for 10 accepted_after_a_stir || fail "the target did not accept the drag: $(cat "$WORK/dragsource.err")"
    pointer release button1
    wait_for 10 file_has_content "$WORK/dragsource.out" || fail "the drag did not end"
    [ "$(cat "$WORK/dragsource.out")" = copy ] || fail "the drop was not taken as a copy: $(cat "$WORK/dragsource.out")"
}
# Closes the window ID as its close button would, and waits for it.
dismiss() {
    swaymsg -q "[con_id=$1] kill"
    wait_for 10 gone "$1" || fail "the window $1 did not close"
}

make_fixtures
start_program "$TAVIMOR"

# Two files in one drop: one report box at a time, in order.
drop_two_logs
end_source
dismiss "$BOX"
second_of_two_logs

# Closing the window while a report is open ends the program with 0.
drag "$WORK/later"
end_source
completion_box "the dropped folder"
expect_log "$WORK/later/c.log"
dismiss "$MAIN"
wait_for 20 process_gone "$TAVIMOR_PID" || fail "the program did not end when its window was closed"
status=0
wait "$TAVIMOR_PID" || status=$?
[ "$status" -eq 0 ] || fail "exit code $status: $(cat "$WORK/tavimor.log")"

echo "PASS"
