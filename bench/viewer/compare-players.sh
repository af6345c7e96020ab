#!/usr/bin/env bash
# Plays the same recordings in Trevano, in mpv and in ffplay (one mpv or ffplay process per
# view, side by side, as a user without Trevano would watch them) under one virtual X
# server, in interleaved rounds, and prints CPU time, memory (PSS) and start-up of each.
# Like for like: each mpv and ffplay window is made the size of the picture Trevano paints
# for that view in the same round (its largest view for the front file, the others for the
# other views), read from the running viewer (TREVANO_VIEW_SIZES); the table prints them.
# Every program is ended with TERM, then KILL after 3 s, and waited for; the script stops
# with an error if a process or a window of one is left when the next is to start.
#
# usage: bench/viewer/compare-players.sh [--seconds S] [--rounds R] [--speed X]
#            [--sets pair,hevc,three,four|nofile] [--page info|search] [--settle S]
#            [--data DIR] [--keep-screens DIR]
#        bench/viewer/compare-players.sh --leak-minutes N [--page info|search]
#   --seconds S     seconds of play measured per program and set (default 30); 0 measures
#                   start-up alone (each program is closed once its window appears)
#   --rounds R      interleaved rounds: Trevano, mpv, ffplay, Trevano, ... (default 3)
#   --speed X       playing speed, 0.5 to 1.5 in steps of 0.1 (default 1). Trevano takes it
#                   as presses of its faster/slower keys (] and [), mpv as --speed; ffplay
#                   has no speed control and plays at 1x (its column says so).
#   --sets LIST     pair:  1920x1080 front + 1280x720 rear, H.264 with sensor grain
#                   hevc:  the same pair with the front re-encoded to HEVC by ffmpeg
#                   three: the pair plus a third 720p view, in a three-camera card layout
#                   four:  the pair plus two 720p side views, in a four-camera card layout
#                   nofile: none of them, only the start-up without a file of each round
#   --page P        the viewer's page while playing: info (the information page with the
#                   map and charts, which opening a file shows) or search (a click on the
#                   search tab after the window appears)
#   --settle S      seconds after the window appears before measuring (default 5)
#   --data DIR      where the test recordings are written once and kept
#                   (default build/bench-sets)
#   --keep-screens DIR  saves a screenshot of every program and set of the first round
#                   (each player's windows show the sizes they were given)
#   --leak-minutes N    plays a trip of N+1 one-minute pairs in Trevano alone, prints
#                   PSS each minute and the growth from the first minute to the last
#
# What is measured, per program and set (a program's processes summed):
#   CPU-s   utime+stime from /proc/PID/stat between two marks, S seconds apart, taken
#           after the settle time
#   PSS     the largest PSS (from /proc/PID/smaps_rollup) of samples every 0.5 s
#           between the marks, in MB
#   start   exec to the first mapped top-level window (bench/viewer/map-wait.c), with
#           the set's file; "no file": Trevano alone against mpv --idle --force-window
# Ratios are Trevano / other within one round; the tables show the medians of a
# round's figures (and min/median/max in the second table).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build_dir="${TREVANO_BUILD_DIR:-$here/build}"
viewer="$build_dir/bin/trevano"
cli="$build_dir/bin/trevano-cli"

seconds=30 rounds=3 speed=1 sets=pair,hevc,three,four page=info settle=5 leak_minutes=0
data_dir="$build_dir/bench-sets" screens_dir=""
usage() { sed -n '5,9p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
arguments=("$@")
while [ $# -gt 0 ]; do
  case "$1" in
  --seconds) seconds="${2:?}"; shift 2 ;;
  --rounds) rounds="${2:?}"; shift 2 ;;
  --speed) speed="${2:?}"; shift 2 ;;
  --sets) sets="${2:?}"; shift 2 ;;
  --page) page="${2:?}"; shift 2 ;;
  --settle) settle="${2:?}"; shift 2 ;;
  --data) data_dir="${2:?}"; shift 2 ;;
  --keep-screens) screens_dir="${2:?}"; shift 2 ;;
  --leak-minutes) leak_minutes="${2:?}"; shift 2 ;;
  *) usage ;;
  esac
done
case "$page" in info | search) ;; *) usage ;; esac
speed_steps=$(awk -v s="$speed" 'BEGIN {v = (s - 1) * 10; r = v < 0 ? -int(-v + 0.5) : int(v + 0.5);
  if (s < 0.5 || s > 1.5 || (r - v) > 0.01 || (v - r) > 0.01) print "bad"; else print r}')
[ "$speed_steps" = bad ] && { echo "--speed takes 0.5 to 1.5 in steps of 0.1" >&2; exit 2; }
for program in "$viewer" "$cli"; do
  [ -x "$program" ] || { echo "$program is missing: build first (scripts/build.sh)" >&2; exit 1; }
done
for tool in mpv ffplay ffmpeg xdotool xvfb-run cc; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

# The start-up probe is built on first use, next to the viewer.
map_wait="$build_dir/bench/viewer/map-wait"
if [ ! -x "$map_wait" ] || [ "$here/bench/viewer/map-wait.c" -nt "$map_wait" ]; then
  mkdir -p "$(dirname "$map_wait")"
  cc -O2 -o "$map_wait" "$here/bench/viewer/map-wait.c" -lX11
fi

if [ -z "${COMPARE_PLAYERS_INNER:-}" ]; then
  export COMPARE_PLAYERS_INNER=1
  exec xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" "${arguments[@]}"
fi

# ---------------------------------------------------------------- test recordings
noise=6 # sensor grain: about 17 Mbit/s for the 1080p front, 8 Mbit/s for the 720p rear

# Writes the base pair (once per length) and the sets made from it; sets its names.
base_front="" base_rear=""
make_base() {
  local length_s="$1" dir="$data_dir/len$1/base"
  if [ ! -f "$dir/.done" ]; then
    echo "writing a ${length_s}s 1080p + 720p pair into $dir ..." >&2
    rm -rf "$dir" && mkdir -p "$dir"
    nice -n 15 "$cli" mkdemo "$dir" --count 1 --seconds "$length_s" --front 1920x1080 --rear 1280x720 \
      --noise "$noise" >/dev/null
    touch "$dir/.done"
  fi
  base_front="$(ls "$dir"/*_1.mp4)"
  base_rear="$(ls "$dir"/*_2.mp4)"
}

# set_open: the file Trevano is given; set_views: one file per view for mpv and ffplay.
set_open="" set_views=()
make_set() {
  local name="$1" root="$data_dir/len$2/$1"
  local stem
  stem="$(basename "$base_front" _1.mp4)" # e.g. ini_141023_081204
  local day="${stem:4:6}" time="${stem:11:6}"
  local iso_day="20${day:0:2}-${day:2:2}-${day:4:2}" iso_time="${time:0:2}-${time:2:2}-${time:4:2}"
  case "$name" in
  pair)
    set_views=("$base_front" "$base_rear") ;;
  hevc)
    if [ ! -f "$root/.done" ]; then
      echo "re-encoding the front to HEVC into $root ..." >&2
      rm -rf "$root" && mkdir -p "$root"
      nice -n 15 ffmpeg -v error -i "$base_front" -map 0:v -map 0:a -c:v libx265 -preset ultrafast \
        -x265-params log-level=error -tag:v hvc1 -c:a copy "$root/${stem}_1.mp4"
      ln -f "$base_rear" "$root/${stem}_2.mp4"
      touch "$root/.done"
    fi
    set_views=("$root/${stem}_1.mp4" "$root/${stem}_2.mp4") ;;
  three) # front, rear and interior: the make names them ..._NF, _NR, _NI in Record
    local folder="$root/BlackVue/Record" base="20${day}_${time}"
    mkdir -p "$folder"
    ln -f "$base_front" "$folder/${base}_NF.mp4"
    ln -f "$base_rear" "$folder/${base}_NR.mp4"
    ln -f "$base_rear" "$folder/${base}_NI.mp4"
    set_views=("$folder/${base}_NF.mp4" "$folder/${base}_NR.mp4" "$folder/${base}_NI.mp4") ;;
  four) # front, back and the two repeaters, as that make writes them into RecentClips
    local folder="$root/TeslaCam/RecentClips" base="${iso_day}_${iso_time}"
    mkdir -p "$folder"
    local camera
    set_views=()
    for camera in front back left_repeater right_repeater; do
      ln -f "$([ $camera = front ] && echo "$base_front" || echo "$base_rear")" "$folder/$base-$camera.mp4"
      set_views+=("$folder/$base-$camera.mp4")
    done ;;
  *) echo "unknown set '$name' (pair, hevc, three, four)" >&2; exit 2 ;;
  esac
  set_open="${set_views[0]}"
}

# ---------------------------------------------------------------- measuring
# The process and its descendants.
tree_pids() {
  local pids=("$@") i=0 child
  while [ $i -lt ${#pids[@]} ]; do
    for child in $(pgrep -P "${pids[$i]}" || true); do pids+=("$child"); done
    i=$((i + 1))
  done
  echo "${pids[@]}"
}

# PSS in kB summed over the trees of the given processes.
tree_pss_kb() {
  local p total=0 value
  for p in $(tree_pids "$@"); do
    value=$(awk '/^Pss:/ {print $2}' "/proc/$p/smaps_rollup" 2>/dev/null || true)
    total=$((total + ${value:-0}))
  done
  echo "$total"
}

# CPU clock ticks (user + system, exited threads included) summed over the trees.
tree_ticks() {
  local p total=0 fields
  for p in $(tree_pids "$@"); do
    fields=($(sed 's/.*) //' "/proc/$p/stat" 2>/dev/null || echo "x x x x x x x x x x x 0 0"))
    total=$((total + fields[11] + fields[12]))
  done
  echo "$total"
}

hz="$(getconf CLK_TCK)"
results="$(mktemp)"
sizes_file="$(mktemp)"      # set <TAB> the sizes the other players' windows were given
view_sizes_file="$(mktemp)" # what the running viewer writes (TREVANO_VIEW_SIZES)
running=()  # map-wait processes (each the parent of one measured program)
programs=() # the measured programs
# The measured programs' names: none of them may outlive its turn.
player_names="trevano|mpv|ffplay"
stop_all() {
  local p waited=0
  for p in "${programs[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  # A player that ignores TERM (an ffplay stuck in its decoder has been seen playing on an
  # hour after its turn) is killed after a grace period.
  while [ $waited -lt 30 ]; do
    local alive=0
    for p in "${programs[@]}"; do kill -0 "$p" 2>/dev/null && alive=1; done
    [ $alive -eq 0 ] && break
    sleep 0.1
    waited=$((waited + 1))
  done
  for p in "${programs[@]}" "${running[@]}"; do kill -KILL "$p" 2>/dev/null || true; done
  for p in "${running[@]}"; do wait "$p" 2>/dev/null || true; done
  running=() programs=()
  # The next program's start-up should not pay for this one's ending.
  sleep 2
  require_nothing_left
}
# Fails loudly when a player's process or a window is still there.
require_nothing_left() {
  local left windows
  left="$(pgrep -a -x "$player_names" 2>/dev/null || true)"
  windows="$(xdotool search --onlyvisible --name '.' 2>/dev/null | while read -r w; do
    xdotool getwindowname "$w" 2>/dev/null; done || true)"
  if [ -n "$left" ] || [ -n "$windows" ]; then
    echo "compare-players: a player outlived its turn; the measurements after it would be wrong" >&2
    [ -n "$left" ] && echo "processes: $left" >&2
    [ -n "$windows" ] && echo "windows: $windows" >&2
    exit 1
  fi
}
trap 'stop_all; rm -f "$results" "$sizes_file" "$view_sizes_file"' EXIT

# Starts a program through map-wait; sets started_pid and started_ms (-1: no window).
started_pid="" started_ms=""
start_program() {
  local out
  out="$(mktemp)"
  "$map_wait" 30 "$@" >"$out" 2>/dev/null &
  running+=($!)
  local waited=0
  while [ ! -s "$out" ] && kill -0 "${running[-1]}" 2>/dev/null && [ $waited -lt 700 ]; do
    sleep 0.05
    waited=$((waited + 1))
  done
  read -r started_pid started_ms <"$out" || { started_pid="" started_ms=-1; }
  [ -n "$started_pid" ] && programs+=("$started_pid")
  rm -f "$out"
}

# Measures the processes in the global measured[] over the measured seconds.
measured=()
cpu_s="" pss_mb=""
measure() {
  local before after peak=0 now end
  before="$(tree_ticks "${measured[@]}")"
  end=$(($(date +%s%N) + seconds * 1000000000))
  while [ "$(date +%s%N)" -lt $end ]; do
    now="$(tree_pss_kb "${measured[@]}")"
    [ "$now" -gt "$peak" ] && peak=$now
    sleep 0.5
  done
  after="$(tree_ticks "${measured[@]}")"
  cpu_s=$(awk -v t=$((after - before)) -v hz="$hz" 'BEGIN {printf "%.2f", t / hz}')
  pss_mb=$(awk -v k="$peak" 'BEGIN {printf "%.1f", k / 1024}')
}

record() { printf '%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" "$5" >>"$results"; }

screenshot() {
  [ -n "$screens_dir" ] && [ "$1" -eq 1 ] || return 0
  mkdir -p "$screens_dir"
  import -window root "$screens_dir/$2-$3.png" 2>/dev/null ||
    ffmpeg -v error -y -f x11grab -video_size 1920x1080 -i "$DISPLAY" -frames:v 1 "$screens_dir/$2-$3.png"
}

# Speed and page in Trevano: its own keys and the search tab, as a user would.
drive_trevano() {
  local window key presses
  window="$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -1 || true)"
  [ -n "$window" ] || return 0
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  sleep 1 # the opened recording has started
  if [ "$page" = search ]; then
    xdotool mousemove --window "$window" 128 421 click 1 # the search page's tab
  fi
  key=bracketright presses=$speed_steps
  [ "$speed_steps" -lt 0 ] && key=bracketleft presses=$((-speed_steps))
  [ "$presses" -gt 0 ] && xdotool key --delay 60 $(printf "$key %.0s" $(seq "$presses"))
  return 0
}

# The sizes Trevano painted each view at in its last turn, largest first ("500x281 ...").
view_sizes=()
run_trevano() { # round set
  : >"$view_sizes_file"
  TREVANO_VIEW_SIZES="$view_sizes_file" start_program "$viewer" "$set_open"
  record "$1" "$2" trevano start_ms "$started_ms"
  [ -n "$started_pid" ] && [ "$seconds" -gt 0 ] || { stop_all; return; }
  drive_trevano "$started_pid"
  sleep "$settle"
  read -r -d '' -a view_sizes <"$view_sizes_file" || true
  if [ ${#view_sizes[@]} -ne ${#set_views[@]} ]; then
    echo "compare-players: Trevano showed ${#view_sizes[@]} views of $2 (${view_sizes[*]:-none}), not ${#set_views[@]}" >&2
    exit 1
  fi
  printf '%s\t%s\n' "$2" "${view_sizes[*]}" >>"$sizes_file"
  screenshot "$1" "$2" trevano
  measured=("$started_pid")
  measure
  record "$1" "$2" trevano cpu_s "$cpu_s"
  record "$1" "$2" trevano pss_mb "$pss_mb"
  stop_all
}

# One process per view, each window the size of Trevano's picture for that view (the front
# file takes the largest), side by side, three to a row.
run_others() { # round set program
  local i=0 file x=0 y=0 row_height=0 pids=() w h
  for file in "${set_views[@]}"; do
    w="${view_sizes[$i]%x*}" h="${view_sizes[$i]#*x}"
    if [ $((i % 3)) -eq 0 ] && [ $i -gt 0 ]; then
      x=0 y=$((y + row_height + 40)) row_height=0
    fi
    if [ "$3" = mpv ]; then
      start_program mpv --no-config --really-quiet --vo=x11 --ao=null --loop=inf --speed="$speed" \
        --geometry=${w}x${h}+$x+$y "$file"
    else
      SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy start_program ffplay -hide_banner -loglevel error \
        -loop 0 -x "$w" -y "$h" -left $x -top $y "$file"
    fi
    x=$((x + w + 10))
    [ "$h" -gt $row_height ] && row_height=$h
    [ $i -eq 0 ] && record "$1" "$2" "$3" start_ms "$started_ms"
    [ -n "$started_pid" ] && pids+=("$started_pid")
    i=$((i + 1))
  done
  if [ ${#pids[@]} -ne ${#set_views[@]} ]; then
    echo "$3 did not show every view of $2" >&2
    stop_all
    return
  fi
  [ "$seconds" -gt 0 ] || { stop_all; return; }
  sleep "$settle"
  screenshot "$1" "$2" "$3"
  measured=("${pids[@]}")
  measure
  record "$1" "$2" "$3" cpu_s "$cpu_s"
  record "$1" "$2" "$3" pss_mb "$pss_mb"
  stop_all
}

run_without_file() { # round
  require_nothing_left
  start_program "$viewer"
  record "$1" nofile trevano start_ms "$started_ms"
  sleep 1
  stop_all
  start_program mpv --no-config --really-quiet --vo=x11 --ao=null --idle=yes --force-window=yes
  record "$1" nofile mpv start_ms "$started_ms"
  sleep 1
  stop_all
}

# ---------------------------------------------------------------- the leak check
if [ "$leak_minutes" -gt 0 ]; then
  dir="$data_dir/trip$((leak_minutes + 1))"
  if [ ! -f "$dir/.done" ]; then
    echo "writing a trip of $((leak_minutes + 1)) one-minute pairs into $dir ..." >&2
    rm -rf "$dir" && mkdir -p "$dir"
    nice -n 15 "$cli" mkdemo "$dir" --one-drive --count $((leak_minutes + 1)) --seconds 60 \
      --front 1920x1080 --rear 1280x720 --noise "$noise" >/dev/null
    touch "$dir/.done"
  fi
  first="$(ls "$dir"/*_1.mp4 | head -1)"
  start_program "$viewer" --trip "$first"
  [ -n "$started_pid" ] || { echo "Trevano showed no window" >&2; exit 1; }
  speed_steps=0 drive_trevano "$started_pid"
  sleep 20
  base_kb="$(tree_pss_kb "$started_pid")"
  echo "minute 0 (20 s in): PSS $((base_kb / 1024)) MB"
  for minute in $(seq "$leak_minutes"); do
    sleep 60
    kb="$(tree_pss_kb "$started_pid")"
    [ "$kb" -gt 0 ] || { echo "Trevano ended before minute $minute" >&2; exit 1; }
    echo "minute $minute: PSS $((kb / 1024)) MB ($(((kb - base_kb) / 1024)) MB since minute 0)"
  done
  exit 0
fi

# ---------------------------------------------------------------- the rounds
# Long enough for the default play, so shorter runs reuse the same recordings.
length_s=$(((seconds > 30 ? seconds : 30) + settle + 15))
IFS=, read -r -a set_names <<<"$sets"
# "--sets nofile": start-up without a file alone, as many rounds as asked.
[ "$sets" = nofile ] && set_names=()
[ ${#set_names[@]} -eq 0 ] || make_base "$length_s"
for name in "${set_names[@]}"; do make_set "$name" "$length_s"; done

echo "playing ${set_names[*]} for ${seconds}s each, $rounds rounds, speed $speed, page $page" >&2
require_nothing_left
for round in $(seq "$rounds"); do
  for name in "${set_names[@]}"; do
    make_set "$name" "$length_s"
    echo "round $round: $name" >&2
    run_trevano "$round" "$name"
    run_others "$round" "$name" mpv
    run_others "$round" "$name" ffplay
  done
  run_without_file "$round"
done

# ---------------------------------------------------------------- the tables
python3 - "$results" "$speed" "$sizes_file" <<'EOF'
import collections, statistics, sys

rows = collections.defaultdict(dict)  # (set, program, metric) -> {round: value}
for line in open(sys.argv[1]):
    rnd, name, program, metric, value = line.rstrip("\n").split("\t")
    rows[(name, program, metric)][rnd] = float(value)
speed = sys.argv[2]
sets = list(dict.fromkeys(k[0] for k in rows if k[0] != "nofile"))
# The window sizes of each set, as Trevano painted its views (the last round's; a change
# between rounds is shown as both).
window_sizes = collections.defaultdict(list)
for line in open(sys.argv[3]):
    name, sizes = line.rstrip("\n").split("\t")
    if sizes not in window_sizes[name]:
        window_sizes[name].append(sizes)

def values(name, program, metric):
    return rows.get((name, program, metric), {})

def med(name, program, metric):
    v = [x for x in values(name, program, metric).values() if x >= 0]
    return statistics.median(v) if v else None

def ratio(name, other, metric):
    a, b = values(name, "trevano", metric), values(name, other, metric)
    r = [a[k] / b[k] for k in a if k in b and a[k] >= 0 and b[k] > 0]
    return statistics.median(r) if r else None

def cell(value, fmt, r=None):
    if value is None:
        return "-"
    text = format(value, fmt)
    return text + (" (%.2fx)" % r if r is not None else "")

print()
print("medians of the rounds; (ratio) = Trevano / that player within a round")
if speed != "1":
    print("speed %s: Trevano and mpv play at %s, ffplay (no speed control) at 1" % (speed, speed))
header = ["set", "view sizes (px)", "Trevano CPU-s", "mpv CPU-s", "ffplay CPU-s", "Trevano PSS MB",
          "mpv PSS MB", "ffplay PSS MB", "start s: Trevano", "mpv"]
table = [header]
for name in sets + ["nofile"]:
    if name == "nofile":
        if not values("nofile", "trevano", "start_ms"):
            continue
        row = ["(no file)", "", "", "", "", "", "", ""]
    else:
        row = [name, " / ".join(window_sizes.get(name, ["-"])),
               cell(med(name, "trevano", "cpu_s"), ".2f"),
               cell(med(name, "mpv", "cpu_s"), ".2f", ratio(name, "mpv", "cpu_s")),
               cell(med(name, "ffplay", "cpu_s"), ".2f", ratio(name, "ffplay", "cpu_s")),
               cell(med(name, "trevano", "pss_mb"), ".0f"),
               cell(med(name, "mpv", "pss_mb"), ".0f", ratio(name, "mpv", "pss_mb")),
               cell(med(name, "ffplay", "pss_mb"), ".0f", ratio(name, "ffplay", "pss_mb"))]
    t, m = med(name, "trevano", "start_ms"), med(name, "mpv", "start_ms")
    row += [cell(t / 1000 if t is not None else None, ".2f"),
            cell(m / 1000 if m is not None else None, ".2f", ratio(name, "mpv", "start_ms"))]
    table.append(row)
widths = [max(len(r[i]) for r in table) for i in range(len(header))]
for r in table:
    print("  ".join(c.ljust(w) for c, w in zip(r, widths)).rstrip())

print()
print("min / median / max of the rounds")
for (name, program, metric), v in sorted(rows.items()):
    x = sorted(y for y in v.values() if y >= 0)
    if not x:
        print("%-7s %-8s %-9s no value" % (name, program, metric))
        continue
    print("%-7s %-8s %-9s %10.2f %10.2f %10.2f   (%d rounds)" % (name, program, metric, x[0],
          statistics.median(x), x[-1], len(x)))
EOF
