#!/usr/bin/env bash
# The window started where it cannot open: one line on standard error that
# says why, nothing else of Qt's, and the exit status of every other way out.
#
#   nodisplay.sh TAVIMOR
set -uo pipefail

TAVIMOR=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# An X display number nothing listens on: no socket and no lock file.
free=99
while [ -e "/tmp/.X11-unix/X$free" ] || [ -e "/tmp/.X$free-lock" ]; do
    free=$((free + 1))
done

failed=0
# Each row: the variables set (besides those unset below; a later one wins)
# | the one line expected.
cases=(
    "|tavimor: cannot open the window: neither DISPLAY nor WAYLAND_DISPLAY is set"
    "DISPLAY=|tavimor: cannot open the window: neither DISPLAY nor WAYLAND_DISPLAY is set"
    "DISPLAY=:$free|tavimor: cannot open the window: the display :$free cannot be reached"
    "DISPLAY=:$free.0 WAYLAND_DISPLAY=|tavimor: cannot open the window: the display :$free.0 cannot be reached"
    "WAYLAND_DISPLAY=wayland-$free|tavimor: cannot open the window: the display wayland-$free cannot be reached"
    "QT_QPA_PLATFORM=xcb DISPLAY=:$free|tavimor: cannot open the window: the display :$free cannot be reached"
    # A platform that opens on no display of X or Wayland is named instead,
    # also when a display is at hand.
    "QT_QPA_PLATFORM=nonsense|tavimor: cannot open the window: the platform nonsense cannot be used"
    "QT_QPA_PLATFORM=nonsense DISPLAY=:$free|tavimor: cannot open the window: the platform nonsense cannot be used"
    # Under a Japanese locale the line is the catalogue's.
    "LC_ALL=ja_JP.UTF-8|tavimor: ウィンドウを開けません: DISPLAY も WAYLAND_DISPLAY も設定されていません"
    "LC_ALL=ja_JP.UTF-8 DISPLAY=:$free|tavimor: ウィンドウを開けません: ディスプレイ :$free に接続できません"
    "LC_ALL=ja_JP.UTF-8 QT_QPA_PLATFORM=nonsense|tavimor: ウィンドウを開けません: プラットフォーム nonsense を使えません"
)
for row in "${cases[@]}"; do
    settings=${row%%|*}
    expected=${row#*|}
    # shellcheck disable=SC2086 # the settings are words for env
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE \
        LC_ALL=C.UTF-8 LANGUAGE= ASAN_OPTIONS=detect_leaks=0 $settings \
        "$TAVIMOR" > "$scratch/out" 2> "$scratch/err" < /dev/null
    status=$?
    said=$(cat "$scratch/err")
    if [ "$status" != 0 ] || [ "$said" != "$expected" ] || [ -s "$scratch/out" ] \
        || [ "$(wc -l < "$scratch/err")" != 1 ]; then
        echo "FAIL with '$settings': status $status, expected 0 and only the line" >&2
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
exit $failed
