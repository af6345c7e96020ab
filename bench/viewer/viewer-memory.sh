#!/usr/bin/env bash
# Memory of the viewer as a user runs it, against two mpv processes playing the same
# pair: proportional set size (PSS, shared pages divided among their users) summed over
# each program's processes, 15 s into playing, under a virtual X server of its own.
# usage: bench/viewer/viewer-memory.sh FRONT.mp4 REAR.mp4 [ROUNDS]
#   FRONT.mp4 is opened in the viewer (which finds REAR beside it); mpv is measured only
#   when installed. Prints one line per round and the medians.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
front="${1:?usage: viewer-memory.sh FRONT.mp4 REAR.mp4 [ROUNDS]}"
rear="${2:?usage: viewer-memory.sh FRONT.mp4 REAR.mp4 [ROUNDS]}"
rounds="${3:-3}"
viewer="${TREVANO_BUILD_DIR:-$here/build}/bin/trevano"

if [ -z "${VIEWER_MEMORY_INNER:-}" ]; then
  export VIEWER_MEMORY_INNER=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

# PSS in kB of a process and all its descendants.
tree_pss() {
  local pids=("$1") i=0
  while [ $i -lt ${#pids[@]} ]; do
    for child in $(pgrep -P "${pids[$i]}" || true); do pids+=("$child"); done
    i=$((i + 1))
  done
  local total=0 value
  for p in "${pids[@]}"; do
    value=$(awk '/^Pss:/ {print $2}' "/proc/$p/smaps_rollup" 2>/dev/null || true)
    total=$((total + ${value:-0}))
  done
  echo "$total"
}

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

viewer_kb=() mpv_kb=()
for round in $(seq "$rounds"); do
  "$viewer" "$front" >/dev/null 2>&1 &
  v=$!
  sleep 15
  viewer_kb+=("$(tree_pss $v)")
  kill $v; wait $v 2>/dev/null || true
  line="round $round: viewer ${viewer_kb[-1]} kB"
  if command -v mpv >/dev/null; then
    mpv --no-config --loop=inf --vo=x11 --ao=null "$front" >/dev/null 2>&1 &
    a=$!
    mpv --no-config --loop=inf --vo=x11 --ao=null "$rear" >/dev/null 2>&1 &
    b=$!
    sleep 15
    mpv_kb+=("$(($(tree_pss $a) + $(tree_pss $b)))")
    kill $a $b; wait $a $b 2>/dev/null || true
    line="$line, mpv pair ${mpv_kb[-1]} kB"
  fi
  echo "$line"
done
echo "median: viewer $(printf '%s\n' "${viewer_kb[@]}" | median) kB PSS"
if [ ${#mpv_kb[@]} -gt 0 ]; then
  echo "median: mpv pair $(printf '%s\n' "${mpv_kb[@]}" | median) kB PSS"
fi
