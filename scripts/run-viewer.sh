#!/usr/bin/env bash
# Sets up the machine, builds, writes the demo recordings on first run and opens the viewer on them.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/setup.sh"
bash "$here/scripts/build.sh"
build_dir="${TREVANO_BUILD_DIR:-$here/build}"
demo_dir="${TREVANO_DEMO_DIR:-$here/demo-recordings}"
if [ ! -d "$demo_dir" ] && "$build_dir/bin/trevano-cli" --help 2>/dev/null | grep -q mkdemo; then
  echo "Writing demo recordings into $demo_dir (first run only)..."
  "$build_dir/bin/trevano-cli" mkdemo "$demo_dir"
fi
args=()
if [ -d "$demo_dir" ]; then args+=("$demo_dir"); fi
exec "$build_dir/bin/trevano" "${args[@]}"
