#!/bin/sh
# Runs COMMAND... with a virtual X server of its own as the display, for
# Windows programs under Wine that make real windows:
#   with-display.sh COMMAND...
set -eu
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; wait $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
tries=200
while [ ! -s "$work/display" ]; do
  tries=$((tries - 1))
  if [ "$tries" -le 0 ]; then
    echo "with-display: Xvfb did not start: $(cat "$work/xvfb.log")" >&2
    exit 1
  fi
  sleep 0.05
done
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY
status=0
"$@" || status=$?
exit $status
