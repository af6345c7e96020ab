#!/usr/bin/env bash
# Builds and runs the tests under the sanitizers, each in a build folder of its own
# (the normal build is left alone):
#   asan  AddressSanitizer + UndefinedBehaviorSanitizer over the tests of the core and
#         the command line, the damaged recordings among them (the engine's tests run
#         under ThreadSanitizer instead)
#   tsan  ThreadSanitizer over the player engine's tests (label engine: tests/engine and the damaged
#         recordings played), with the suppressions for FFmpeg and Qt internals
# usage: scripts/run-sanitizers.sh [asan|tsan|all]   (default: all)
# Folders: $TREVANO_ASAN_DIR (build-asan-ci), $TREVANO_TSAN_DIR (build-tsan-ci).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
which="${1:-all}"
jobs="$(nproc)"
# The player engine's tests (tests/engine and the damaged recordings played) carry the
# label engine.
engine_tests='^engine$'

# -O1 and line tables only (-g1): the sanitizers' usual level, half the compile time of
# -O2 -g, and every report still names file and line.
sanitizer_flags="-O1 -g1 -DNDEBUG"

configure() { # dir sanitizers
  cmake -S "$here" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTREVANO_BUILD_GUI=OFF \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$sanitizer_flags" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$sanitizer_flags" \
    -DTREVANO_BUILD_BENCH=OFF -DTREVANO_SANITIZE="$2" >/dev/null
}

# The programs behind the tests ctest selects with the given -L/-LE: a test's name is
# its program's target name, with "_with_sound" after it for the run with a sound server.
test_targets() { # dir ctest-selection...
  ctest --test-dir "$1" -N "${@:2}" | sed -n 's/^ *Test *#[0-9]*: //p' | sed 's/_with_sound$//' | sort -u
}

timed() { # label command...
  local start=$SECONDS
  "${@:2}"
  echo "sanitizers: $1 took $((SECONDS - start)) s"
}

run_asan() {
  local dir="${TREVANO_ASAN_DIR:-$here/build-asan-ci}"
  configure "$dir" "address;undefined"
  local tests
  tests="$(test_targets "$dir" -LE "$engine_tests")"
  # shellcheck disable=SC2086
  timed "asan build" cmake --build "$dir" -j "$jobs" --target trevano-cli $tests
  # Qt and FFmpeg keep a few process-lifetime allocations: leaks are reported from
  # the project's own frames only (see tests/hardening/lsan.supp).
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0" \
  LSAN_OPTIONS="suppressions=$here/tests/hardening/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    timed "asan tests" ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 900 -LE "$engine_tests"
}

run_tsan() {
  local dir="${TREVANO_TSAN_DIR:-$here/build-tsan-ci}"
  configure "$dir" "thread"
  local tests
  tests="$(test_targets "$dir" -L "$engine_tests")"
  # shellcheck disable=SC2086
  timed "tsan build" cmake --build "$dir" -j "$jobs" --target $tests
  TSAN_OPTIONS="suppressions=$here/tests/engine/tsan.supp:halt_on_error=1:second_deadlock_stack=1" \
    timed "tsan tests" ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 900 -L "$engine_tests"
}

case "$which" in
  asan) run_asan ;;
  tsan) run_tsan ;;
  all) run_asan; run_tsan ;;
  *) echo "usage: scripts/run-sanitizers.sh [asan|tsan|all]" >&2; exit 2 ;;
esac
