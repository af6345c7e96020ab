#!/usr/bin/env bash
# Runs the installed viewer as USER under a virtual display (xvfb-run) on RECORDING until its
# window shows the recording's picture (scripts/installed/viewer-window.sh), and copies the
# screenshot to SCREENSHOT. Run as root.
# usage: show-viewer.sh USER HOME WORK RECORDING SCREENSHOT
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
user="$1"
home="$2"
work="$3"
recording="$4"
screenshot="$5"
# The user may not be able to read the repository: the script goes into the test's folder.
install -o "$user" -m 0755 "$here/viewer-window.sh" "$work/viewer-window.sh"
status=0
runuser -u "$user" -- env -i HOME="$home" USER="$user" LOGNAME="$user" PATH=/usr/bin:/bin LANG=C.UTF-8 \
  XDG_RUNTIME_DIR="$work/runtime" \
  xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/viewer-window.sh" "$work/viewer.png" "$recording" ||
  status=$?
for suffix in "" .log .maps; do
  if [ -f "$work/viewer.png$suffix" ]; then cp "$work/viewer.png$suffix" "$screenshot$suffix"; fi
done
exit $status
