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

. "$(dirname "$0")/../e2e-lib.sh"
# The server of our own prefix, and with it every Wine process in it.
end_more() { WINEPREFIX=$PREFIX timeout -k 5 30 wineserver -k 2>/dev/null || true; }
wine_run() { TAVIMOR_WINE_TIMEOUT=${TAVIMOR_WINE_TIMEOUT:-120} "$WINE_RUN" "$PREFIX" "$@"; }

start_display
export TAVIMOR_WINE_LOCALE=C.UTF-8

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

make_fixtures
put_log "$WORK/ソ/한국어.txt"

# --- The program; the path on its command line must be ignored. ---
started=$(date +%s.%N)
start_program wine_run "$TAVIMOR" "Z:$(printf '%s' "$WORK/argument.txt" | tr / '\\')"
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

# Across the client area to its controls, slowly enough for Wine's drop
# target to follow.
DRAG_PAUSE=0.1
drag_path() {
    local step
    for step in 300 200 150 120; do
        echo "$((CX + step * CW / 400)) $((CY + step * CH / 400))"
    done
}

# Asks the box BOX to close, as its close button would, and waits for it.
dismiss() {
    "$DRAGSOURCE" --close "$1"
    wait_for 10 not_viewable "$1" || fail "the report box did not close"
}

# --- Two files in one drop, and a second drop while the first box is
# open: a folder ソ holding 한국어.txt, handled at once, nested. ---
drop_two_logs
end_source
FIRST=$BOX
drag "$WORK/ソ"
end_source
wait_for 20 file_has_content "$WORK/ソ/한국어.log" || fail "the second drop was not handled while the box was open"
completion_box 한국어.txt 2
expect_log "$WORK/ソ/한국어.log"
screenshot
dismiss "$BOX"
b_still_waits
dismiss "$FIRST"
second_of_two_logs

# --- A name in a dropped folder that a Windows path cannot carry, made on
# the Linux side: "..\..\victim.txt" is reported as a file that cannot be
# opened, and victim.log two folders up stays as it was. ---
put_log "$WORK/hostile/drop/..\\..\\victim.txt" "$WORK/victim.txt"
printf 'keep' >"$WORK/victim.log"
drag "$WORK/hostile/drop"
end_source
BOX=$(find_window Error) || fail "no report for ..\\..\\victim.txt"
[ -n "$BOX" ] || fail "no report for ..\\..\\victim.txt"
[ "$(cat "$WORK/victim.log")" = keep ] || fail "victim.log outside the dropped folder was overwritten"
[ -z "$(find "$WORK/hostile" -name '*.log')" ] || fail "a .log was written in the dropped folder"
dismiss "$BOX"

# --- Closing the window while a report is open ends the program with 0. ---
close_with_report_open

echo "PASS"
