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
. "$(dirname "$0")/e2e-lib.sh"

start_display
make_fixtures
# A name in Shift-JIS, as copied from Windows media: 95 5C is one character
# whose second byte is the backslash. Beside it, the name that reading those
# bytes as UTF-8 would make (U+FFFD, then the backslash), which must be left alone.
SJIS_NAME=$'\x95\x5c'
DECOY_NAME=$'\xef\xbf\xbd\x5c'
put_log "$WORK/sjis/$SJIS_NAME.txt" "$WORK/sjis/$DECOY_NAME.txt"

# The last step ends over the main window's controls.
drag_path() { printf '%s\n' '300 180' '200 120' '150 90' '120 72' '100 60'; }

# Dismisses the report box BOX with the keyboard, as a person would.
dismiss() {
    xdotool windowfocus --sync "$1" key Return
    wait_for 10 not_viewable "$1" || fail "the report box did not close"
}

# --- The program; the path on its command line must be ignored. ---
start_program "$TAVIMOR" "$WORK/argument.txt"
geometry=$(xwininfo -id "$MAIN")
grep -q 'Absolute upper-left X:  0$' <<<"$geometry" || fail "window not at left 0: $geometry"
grep -q 'Absolute upper-left Y:  0$' <<<"$geometry" || fail "window not at top 0: $geometry"

# --- Two files in one drop: one conversion after the other. ---
drop_two_logs
end_source
screenshot
dismiss "$BOX"
second_of_two_logs

# --- A file whose name is not UTF-8 is converted under its own bytes. ---
drag "$WORK/sjis/$SJIS_NAME.txt"
completion_box "the Shift-JIS name"
end_source
same_bytes "$WORK/sjis/$SJIS_NAME.log" || fail "the Shift-JIS name's log: $(ls "$WORK/sjis" | od -c)"
dismiss "$BOX"
[ ! -e "$WORK/sjis/$DECOY_NAME.log" ] || fail "the lossy decoding of the name was converted"

# --- Closing the window while a report is open ends the program with 0. ---
close_with_report_open

# --- No window system at all: a message, and still exit code 0. ---
status=0
DISPLAY= timeout 20 "$TAVIMOR" >"$WORK/nodisplay.log" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "exit code $status without a display: $(cat "$WORK/nodisplay.log")"
grep -qi 'display' "$WORK/nodisplay.log" || fail "no word on the missing display: $(cat "$WORK/nodisplay.log")"

echo "PASS"
