#!/usr/bin/env bash
# A short fuzz run of every libFuzzer target (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer), in a build folder of its own:
#   fuzz_sensor_track    the sensor-track reader over whole MP4 files
#   fuzz_sensor_decoder  the G-sensor and GPS sample decoder
#   fuzz_setup_info      the configuration record's codec and editor
#   fuzz_track_export    the KML/GPX exports' input path
#   fuzz_telemetry       the native telemetry readers over whole MP4 files
# Each target first replays its regression inputs (fuzz/regressions/<target>/: inputs
# that once crashed it, kept so they never do again), then fuzzes for
# $TREVANO_FUZZ_SECONDS seconds (60) from seeds made by make_fuzz_corpus and the
# regression inputs. A crash fails the run; its input is left in
# $TREVANO_FUZZ_DIR/artifacts/<target>/: add it to fuzz/regressions/<target>/ with the fix.
# usage: scripts/run-fuzz.sh [target...]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="${TREVANO_FUZZ_DIR:-$here/build-fuzz-ci}"
seconds="${TREVANO_FUZZ_SECONDS:-60}"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(fuzz_sensor_track fuzz_sensor_decoder fuzz_setup_info fuzz_track_export fuzz_telemetry)
fi

# -O1 and line tables only, as the sanitizer builds: half the compile time of -O2 -g.
CC=clang CXX=clang++ cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTREVANO_FUZZ=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DTREVANO_BUILD_GUI=OFF -DTREVANO_BUILD_BENCH=OFF -DTREVANO_SANITIZE="address;undefined" >/dev/null
start=$SECONDS
cmake --build "$dir" -j "$(nproc)" --target "${targets[@]}" make_fuzz_corpus
echo "fuzz: build took $((SECONDS - start)) s"

corpus="$dir/corpus"
"$dir/bin/make_fuzz_corpus" "$corpus/fuzz_sensor_track" "$corpus/fuzz_sensor_decoder" \
  "$corpus/fuzz_telemetry" >/dev/null
export ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
for target in "${targets[@]}"; do
  mkdir -p "$corpus/$target" "$dir/artifacts/$target"
  regressions="$here/fuzz/regressions/$target"
  if [ -d "$regressions" ] && [ -n "$(ls -A "$regressions")" ]; then
    "$dir/bin/$target" "$regressions"/* >"$dir/$target.regressions.log" 2>&1 || {
      echo "fuzz: $target FAILED on a regression input (log: $dir/$target.regressions.log)"
      status=1
      continue
    }
    cp "$regressions"/* "$corpus/$target/"
  fi
  log="$dir/$target.log"
  if "$dir/bin/$target" "$corpus/$target" -max_total_time="$seconds" -print_final_stats=1 \
      -rss_limit_mb=2048 -timeout=10 -artifact_prefix="$dir/artifacts/$target/" >"$log" 2>&1; then
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')"
    echo "fuzz: $target: $runs executions in ${seconds} s, no crash"
  else
    echo "fuzz: $target FOUND A CRASH (log: $log, input in $dir/artifacts/$target/)"
    tail -30 "$log"
    status=1
  fi
done
exit $status
