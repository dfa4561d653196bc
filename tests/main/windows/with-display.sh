#!/usr/bin/env bash
# Runs COMMAND... with a virtual X server of its own as the display, for
# Windows programs under Wine that make real windows:
#   with-display.sh COMMAND...
set -euo pipefail
. "$(dirname "$0")/../e2e-lib.sh"
start_display
status=0
"$@" || status=$?
exit $status
