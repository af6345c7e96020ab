#!/usr/bin/env bash
# Runs a command with a private sound server of its own whose only device is a null
# sink, so the player's sound output runs on machines without sound hardware (CI).
# The server answers on a socket in a temporary folder and ends with the command.
# Exits 77 (a skipped test for CTest) when no sound server is installed.
# usage: tests/support/with-sound-server.sh COMMAND [ARG...]
set -uo pipefail

if ! command -v pulseaudio >/dev/null 2>&1; then
  echo "with-sound-server: pulseaudio is not installed, skipped"
  exit 77
fi

runtime="$(mktemp -d)"
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null
    wait "$server_pid" 2>/dev/null
  fi
  rm -rf "$runtime"
}
trap cleanup EXIT

export PULSE_RUNTIME_PATH="$runtime/runtime"
export PULSE_STATE_PATH="$runtime/state"
export PULSE_COOKIE="$runtime/cookie"
export PULSE_SERVER="unix:$runtime/native"
# No configuration files of the user or the system: just the two modules below.
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=stderr --log-level=error \
  -L "module-null-sink sink_name=trevano_test" \
  -L "module-native-protocol-unix socket=$runtime/native auth-anonymous=1" \
  >"$runtime/server.log" 2>&1 &
server_pid=$!

for _ in $(seq 100); do
  [ -S "$runtime/native" ] && break
  if ! kill -0 "$server_pid" 2>/dev/null; then
    echo "with-sound-server: the sound server did not start:"
    cat "$runtime/server.log"
    exit 1
  fi
  sleep 0.1
done
if [ ! -S "$runtime/native" ]; then
  echo "with-sound-server: the sound server did not answer within 10 s"
  exit 1
fi

"$@"
