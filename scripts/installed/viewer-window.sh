#!/usr/bin/env bash
# Inside a virtual display: starts the viewer (trevano from PATH) on RECORDING, waits until
# its window is mapped, then takes screenshots of the window until the main view shows the
# recording's picture, and keeps the last one in SCREENSHOT; then closes it by its exit
# button. Exits 0 when the picture showed and the viewer closed. Also writes SCREENSHOT.maps: the files the running viewer had mapped (its
# libraries, plugins and the skin bundle).
# The demo recordings show a road through green fields under a blue sky: the picture is
# there when at least 3 % of the window is field green (the window without a picture has
# about 0.1 %, one showing a demo recording about 13 %).
# usage: viewer-window.sh SCREENSHOT RECORDING
set -euo pipefail
screenshot="$1"
recording="$2"
window_timeout_s=60
picture_timeout_s=90

trevano "$recording" >"$screenshot.log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT

window=""
for ((i = 0; i < window_timeout_s * 2; i++)); do
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "viewer: the program ended before its window showed: $(cat "$screenshot.log")" >&2
    exit 1
  fi
  window="$(xdotool search --onlyvisible --class trevano 2>/dev/null | head -n 1 || true)"
  if [ -n "$window" ]; then break; fi
  sleep 0.5
done
if [ -z "$window" ]; then
  echo "viewer: no window within ${window_timeout_s} s" >&2
  exit 1
fi
echo "viewer: the window showed after about $((i / 2)) s"

green=0
for ((waited = 0; waited < picture_timeout_s; waited += 2)); do
  sleep 2
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "viewer: the program ended while showing the recording: $(cat "$screenshot.log")" >&2
    exit 1
  fi
  import -window "$window" "$screenshot"
  # The share of field-green pixels, on a quarter-size copy (the colour test is per pixel).
  green="$(convert "$screenshot" -scale 25% -fx '(g > r + 0.12 && g > b + 0.12) ? 1 : 0' \
    -format '%[fx:round(mean * 1000)]' info:)"
  if [ "$green" -ge 30 ]; then
    cp "/proc/$pid/maps" "$screenshot.maps"
    echo "viewer: the recording's picture showed (${green} per mille of the window field green)"
    # Closed as a user closes it, by the exit button at the window's top right corner, so
    # that it stops its players and keeps its preferences as it does for the user.
    width="$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')"
    xdotool mousemove --window "$window" $((width - 13)) 11 click 1
    for ((i = 0; i < 40; i++)); do
      if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid" && status=0 || status=$?
        [ "$status" = 0 ] || { echo "viewer: it ended with status $status on closing" >&2; exit 1; }
        echo "viewer: closed by its exit button"
        exit 0
      fi
      sleep 0.5
    done
    echo "viewer: still running 20 s after a click on its exit button" >&2
    exit 1
  fi
done
echo "viewer: no picture of the recording within ${picture_timeout_s} s (${green} per mille green)" >&2
exit 1
