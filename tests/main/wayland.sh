#!/usr/bin/env bash
# The window on a Wayland-only session: weston's headless compositor, no
# DISPLAY, no QT_QPA_PLATFORM. The program must pick Wayland itself, say
# nothing, and its window must be mapped: a screenshot of the compositor's
# output shows it where there was only background before.
#
#   wayland.sh TAVIMOR
# TAVIMOR_SCREENSHOT=FILE keeps the screenshot.
# Exits 77 (skipped) without weston, its screenshooter or ImageMagick.
set -uo pipefail

TAVIMOR=$1
for tool in weston weston-screenshooter convert; do
    if ! command -v "$tool" > /dev/null; then
        echo "skipped: $tool is missing (scripts/install-deps installs it)" >&2
        exit 77
    fi
done

. "$(dirname "$0")/scratch-lib.sh"

# A plain background and no panel (whose clock would change between two
# screenshots): what differs is the window.
cat > "$scratch/weston.ini" << 'EOT'
[core]
idle-time=0
[shell]
panel-position=none
background-color=0xff2a5d8f
EOT
# Pixman: the headless output draws nothing to capture otherwise. --debug
# opens the screenshooter to every client.
XDG_RUNTIME_DIR=$run weston --config="$scratch/weston.ini" --backend=headless-backend.so --use-pixman \
    --socket=wayland-tavimor --width=800 --height=600 --debug > "$scratch/weston.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$run/wayland-tavimor" ] && break; sleep 0.1; done
if [ ! -S "$run/wayland-tavimor" ]; then
    echo "FAIL: weston did not start" >&2
    cat "$scratch/weston.log" >&2
    exit 1
fi

# Takes a screenshot of the output into $1.
Shoot() {
    rm -f "$scratch"/shots/wayland-screenshot-*.png
    mkdir -p "$scratch/shots"
    (cd "$scratch/shots" && XDG_RUNTIME_DIR=$run WAYLAND_DISPLAY=wayland-tavimor timeout 10 weston-screenshooter) \
        && mv "$scratch"/shots/wayland-screenshot-*.png "$1"
}

sleep 1
Shoot "$scratch/before.png" || { echo "FAIL: no screenshot of the empty output" >&2; exit 1; }

env -u DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE -u QT_QPA_PLATFORMTHEME \
    LC_ALL=C.UTF-8 LANGUAGE= ASAN_OPTIONS=detect_leaks=0 \
    XDG_RUNTIME_DIR="$run" WAYLAND_DISPLAY=wayland-tavimor \
    "$TAVIMOR" > "$scratch/out" 2> "$scratch/err" < /dev/null &
program=$!
pids+=($program)

# What changed between the two screenshots: the window, with the frame
# that Qt draws itself on Wayland; at least its client area of 202x120.
failed=0
size=
for _ in $(seq 20); do
    sleep 0.5
    Shoot "$scratch/after.png" || continue
    size=$(convert "$scratch/before.png" "$scratch/after.png" -compose difference -composite \
        -threshold 0 -trim -format '%w %h' info: 2> /dev/null)
    read -r width height <<< "$size"
    [ "${width:-0}" -ge 202 ] && [ "${height:-0}" -ge 120 ] && break
done
read -r width height <<< "${size:-0 0}"
if [ "$width" -lt 202 ] || [ "$height" -lt 120 ] || [ "$width" -gt 600 ] || [ "$height" -gt 450 ]; then
    echo "FAIL: the window is not seen on the output at its size (changed area: ${size:-none})" >&2
    failed=1
fi
if ! kill -0 "$program" 2> /dev/null; then
    echo "FAIL: the program ended" >&2
    failed=1
fi
if [ -s "$scratch/err" ] || [ -s "$scratch/out" ]; then
    echo "FAIL: the program said something on a session where all is well:" >&2
    cat "$scratch/out" "$scratch/err" >&2
    failed=1
fi
echo "window seen on Wayland: ${width}x${height} pixels, frame included"
if [ -n "${TAVIMOR_SCREENSHOT:-}" ] && [ -f "$scratch/after.png" ]; then
    cp "$scratch/after.png" "$TAVIMOR_SCREENSHOT"
fi
exit $failed
