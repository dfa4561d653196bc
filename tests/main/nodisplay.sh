#!/usr/bin/env bash
# The window started where nobody can see it: one line on standard error
# that says which piece is missing, nothing else of Qt's, within a second,
# and the exit status of every other way out. A platform that shows the
# window elsewhere (VNC) says where in one line and runs on.
#
#   nodisplay.sh TAVIMOR
set -uo pipefail

TAVIMOR=$1
. "$(dirname "$0")/scratch-lib.sh"

# An X display number nothing listens on: no socket and no lock file.
free=99
while [ -e "/tmp/.X11-unix/X$free" ] || [ -e "/tmp/.X$free-lock" ]; do
    free=$((free + 1))
done
# A Wayland socket whose compositor died: the file is there, nobody answers.
python3 -c 'import socket,sys; s=socket.socket(socket.AF_UNIX); s.bind(sys.argv[1])' "$run/wayland-dead"
# A Wayland socket that answers the connection (enough to get past it to
# the plugin): a listener that never speaks.
python3 -c 'import socket,sys,time; s=socket.socket(socket.AF_UNIX); s.bind(sys.argv[1]); s.listen(); time.sleep(600)' \
    "$run/wayland-live" &
pids+=($!)

# The program beside a qt.conf whose plugin folder holds only the offscreen
# platform: Qt installed without the plugins a desktop needs.
mkdir -p "$scratch/bare/plugins/platforms"
cp "$TAVIMOR" "$scratch/bare/tavimor"
plugins=$(dirname "$(find /usr/lib -path '*qt6/plugins/platforms/libqoffscreen.so' -print -quit)")
ln -s "$plugins/libqoffscreen.so" "$scratch/bare/plugins/platforms/"
printf '[Paths]\nPlugins=%s\n' "$scratch/bare/plugins" > "$scratch/bare/qt.conf"

# A live X display for the rows where the display is fine and the plugin
# is not.
live=
if command -v Xvfb > /dev/null; then
    live=$((free + 1))
    while [ -e "/tmp/.X11-unix/X$live" ] || [ -e "/tmp/.X$live-lock" ]; do
        live=$((live + 1))
    done
    Xvfb ":$live" -screen 0 640x480x24 -nolisten tcp > /dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$live" ] && break; sleep 0.1; done
fi

vncport=$((20000 + $$ % 10000))

failed=0
# Each row: which program (tavimor, or bare: without the desktop's
# platform plugins) | the variables set (besides those unset below; a
# later one wins) | the one line expected.
cases=(
    "tavimor||tavimor: cannot open the window: neither DISPLAY nor WAYLAND_DISPLAY is set"
    "tavimor|DISPLAY=|tavimor: cannot open the window: neither DISPLAY nor WAYLAND_DISPLAY is set"
    "tavimor|QT_QPA_PLATFORM=xcb|tavimor: cannot open the window: neither DISPLAY nor WAYLAND_DISPLAY is set"
    "tavimor|DISPLAY=:$free|tavimor: cannot open the window: the display :$free cannot be reached"
    "tavimor|DISPLAY=:$free.0 WAYLAND_DISPLAY=|tavimor: cannot open the window: the display :$free.0 cannot be reached"
    "tavimor|QT_QPA_PLATFORM=xcb DISPLAY=:$free|tavimor: cannot open the window: the display :$free cannot be reached"
    "tavimor|QT_QPA_PLATFORM=xcb WAYLAND_DISPLAY=wayland-live XDG_RUNTIME_DIR=$run|tavimor: cannot open the window: the platform xcb needs DISPLAY, which is not set"
    # Wayland: a socket that is not there, one nobody answers, and no
    # runtime folder to look for it in (libwayland's own line held back).
    "tavimor|WAYLAND_DISPLAY=wayland-$free XDG_RUNTIME_DIR=$run|tavimor: cannot open the window: the display wayland-$free cannot be reached"
    "tavimor|WAYLAND_DISPLAY=wayland-dead XDG_RUNTIME_DIR=$run|tavimor: cannot open the window: the display wayland-dead cannot be reached"
    "tavimor|WAYLAND_DISPLAY=$run/wayland-dead|tavimor: cannot open the window: the display $run/wayland-dead cannot be reached"
    "tavimor|QT_QPA_PLATFORM=wayland XDG_RUNTIME_DIR=$run|tavimor: cannot open the window: the display wayland-0 cannot be reached"
    "tavimor|WAYLAND_DISPLAY=wayland-live|tavimor: cannot open the window: XDG_RUNTIME_DIR is not set, so the Wayland display wayland-live cannot be found"
    "tavimor|QT_QPA_PLATFORM=wayland DISPLAY=:$free WAYLAND_DISPLAY=wayland-$free|tavimor: cannot open the window: XDG_RUNTIME_DIR is not set, so the Wayland display wayland-$free cannot be found"
    # Platforms that draw where nobody looks, or on a frame buffer that is
    # not there.
    "tavimor|QT_QPA_PLATFORM=offscreen|tavimor: cannot open the window: the platform offscreen shows no window to anyone"
    "tavimor|QT_QPA_PLATFORM=minimal DISPLAY=:$free|tavimor: cannot open the window: the platform minimal shows no window to anyone"
    "tavimor|QT_QPA_PLATFORM=minimalegl|tavimor: cannot open the window: the platform minimalegl shows no window to anyone"
    "tavimor|QT_QPA_PLATFORM=linuxfb:fb=$scratch/fb9|tavimor: cannot open the window: the frame buffer $scratch/fb9 cannot be opened: No such file or directory"
    # A platform that opens on no display of X or Wayland is named instead,
    # also when a display is at hand.
    "tavimor|QT_QPA_PLATFORM=nonsense|tavimor: cannot open the window: the platform nonsense cannot be used"
    "tavimor|QT_QPA_PLATFORM=nonsense DISPLAY=:$free|tavimor: cannot open the window: the platform nonsense cannot be used"
    # The display is there, the plugin is not: the package that brings it.
    "bare|WAYLAND_DISPLAY=wayland-live XDG_RUNTIME_DIR=$run|tavimor: cannot open the window: the platform plugin wayland is missing (package qt6-wayland)"
    "bare|QT_QPA_PLATFORM=wayland-egl WAYLAND_DISPLAY=wayland-live XDG_RUNTIME_DIR=$run|tavimor: cannot open the window: the platform plugin wayland-egl is missing (package qt6-wayland)"
    # Under a Japanese locale the line is the catalogue's.
    "tavimor|LC_ALL=ja_JP.UTF-8|tavimor: ウィンドウを開けません: DISPLAY も WAYLAND_DISPLAY も設定されていません"
    "tavimor|LC_ALL=ja_JP.UTF-8 DISPLAY=:$free|tavimor: ウィンドウを開けません: ディスプレイ :$free に接続できません"
    "tavimor|LC_ALL=ja_JP.UTF-8 QT_QPA_PLATFORM=nonsense|tavimor: ウィンドウを開けません: プラットフォーム nonsense を使えません"
    "tavimor|LC_ALL=ja_JP.UTF-8 QT_QPA_PLATFORM=offscreen|tavimor: ウィンドウを開けません: プラットフォーム offscreen のウィンドウは誰にも見えません"
)
if [ -n "$live" ]; then
    cases+=(
        "bare|DISPLAY=:$live|tavimor: cannot open the window: the platform plugin xcb is missing (package qt6-qpa-plugins)"
        "bare|QT_QPA_PLATFORM=xcb DISPLAY=:$live WAYLAND_DISPLAY=wayland-live XDG_RUNTIME_DIR=$run|tavimor: cannot open the window: the platform plugin xcb is missing (package qt6-qpa-plugins)"
    )
else
    echo "no Xvfb: the rows with a live X display and no xcb plugin are left out" >&2
fi

# Runs the program with the settings; sets status, said (its standard
# error) and took (milliseconds).
Run() {
    local program=$1 settings=$2 started
    started=$(date +%s%N)
    # shellcheck disable=SC2086 # the settings are words for env
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE -u XDG_RUNTIME_DIR \
        -u QT_QPA_FB_DRM LC_ALL=C.UTF-8 LANGUAGE= ASAN_OPTIONS=detect_leaks=0 $settings \
        timeout 20 "$program" > "$scratch/out" 2> "$scratch/err" < /dev/null
    status=$?
    took=$((($(date +%s%N) - started) / 1000000))
    said=$(cat "$scratch/err")
}

# Within a second on an idle machine; a sanitizer build or a busy one gets
# more, but never the hang that a window nobody sees would be.
limit=1000
[ -n "${TAVIMOR_SLOW:-}" ] && limit=5000

for row in "${cases[@]}"; do
    IFS='|' read -r which settings expected <<< "$row"
    program=$TAVIMOR
    [ "$which" = bare ] && program=$scratch/bare/tavimor
    Run "$program" "$settings"
    if [ "$status" != 0 ] || [ "$said" != "$expected" ] || [ -s "$scratch/out" ] \
        || [ "$(wc -l < "$scratch/err")" != 1 ] || [ "$took" -gt "$limit" ]; then
        echo "FAIL with $which '$settings': status $status in $took ms, expected 0 and only the line within $limit ms" >&2
        echo "  expected: $expected" >&2
        echo "  stderr:   $said" >&2
        echo "  stdout:   $(cat "$scratch/out")" >&2
        failed=1
    fi
done

# A display named with a line break or an escape in it (no word for the
# table above) is quoted as the command line quotes a name: one line, and
# nothing that steers the terminal.
for display in $'x\nimportant' $'\e[31mred'; do
    case $display in
        x*) shown="'x'\$'\\n''important'" ;;
        *) shown="''\$'\\033''[31mred'" ;;
    esac
    expected="tavimor: cannot open the window: the display $shown cannot be reached"
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE \
        LC_ALL=C.UTF-8 LANGUAGE= ASAN_OPTIONS=detect_leaks=0 DISPLAY="$display" \
        "$TAVIMOR" > "$scratch/out" 2> "$scratch/err" < /dev/null
    status=$?
    if [ "$status" != 0 ] || [ "$(cat "$scratch/err")" != "$expected" ] || [ -s "$scratch/out" ]; then
        echo "FAIL with DISPLAY=$(printf %q "$display"): status $status" >&2
        echo "  expected: $expected" >&2
        echo "  stderr:   $(cat "$scratch/err")" >&2
        failed=1
    fi
done

# VNC shows the window to whoever connects: one line that says where, and
# the program runs on (it is ended here once the line is checked).
env -u DISPLAY -u WAYLAND_DISPLAY LC_ALL=C.UTF-8 LANGUAGE= ASAN_OPTIONS=detect_leaks=0 \
    XDG_RUNTIME_DIR="$run" QT_QPA_PLATFORM="vnc:size=400x300:port=$vncport" \
    "$TAVIMOR" > "$scratch/out" 2> "$scratch/err" < /dev/null &
vnc=$!
sleep $((limit / 1000 + 1))
expected="tavimor: the window is shown over VNC, on port $vncport of this computer"
if ! kill -0 "$vnc" 2> /dev/null || [ "$(cat "$scratch/err")" != "$expected" ] || [ -s "$scratch/out" ]; then
    echo "FAIL with VNC: expected the program running and only the line" >&2
    echo "  expected: $expected" >&2
    echo "  stderr:   $(cat "$scratch/err")" >&2
    failed=1
fi
kill "$vnc" 2> /dev/null
wait "$vnc" 2> /dev/null
exit $failed
