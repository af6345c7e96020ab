#!/usr/bin/env bash
# Measures the viewer as a user runs it: opens a recording (which starts playing), lets
# it settle, then prints each thread's CPU time over the measured seconds. Runs the
# viewer under its own virtual X server, so it works on machines without a display.
# usage: bench/viewer/viewer-cpu.sh FILE [SECONDS]   (build/bin/trevano must exist)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
file="${1:?usage: viewer-cpu.sh FILE [SECONDS]}"
seconds="${2:-15}"
viewer="${TREVANO_BUILD_DIR:-$here/build}/bin/trevano"

if [ -z "${VIEWER_CPU_INNER:-}" ]; then
  export VIEWER_CPU_INNER=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

"$viewer" "$file" >/dev/null 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null' EXIT

# CPU ticks (user + system) per thread name. The main thread (the window's) is "main";
# FFmpeg's decoding threads get no name of their own and keep the program's, "trevano".
ticks() {
  for task in /proc/"$pid"/task/*; do
    fields=($(sed 's/.*) //' "$task/stat"))
    name="$(tr ' ' '_' <"$task/comm")"
    if [ "${task##*/}" = "$pid" ]; then
      name="main"
    elif [ "$name" = "trevano" ]; then
      name="ffmpeg-decoding"
    fi
    echo "$name $((fields[11] + fields[12]))"
  done | awk '{t[$1] += $2} END {for (k in t) print k, t[k]}' | sort
}

sleep 6 # start-up, the map and the first seconds of playing
before="$(ticks)"
sleep "$seconds"
after="$(ticks)"
hz="$(getconf CLK_TCK)"
join -a1 -a2 -e0 -o 0,1.2,2.2 <(echo "$before") <(echo "$after") |
  awk -v hz="$hz" -v s="$seconds" '{d = $3 - $2; if (d > 0) printf "%-20s %6.2f s\n", $1, d / hz; total += d}
       END {printf "%-20s %6.2f s CPU in %d s of playing\n", "all threads", total / hz, s}' | sort -k2 -nr
