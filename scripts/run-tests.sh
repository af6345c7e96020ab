#!/usr/bin/env bash
# Sets up the machine, builds, and runs the whole test suite through CTest.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/setup.sh"
bash "$here/scripts/build.sh"
build_dir="${TREVANO_BUILD_DIR:-$here/build}"
cd "$build_dir"
ctest --output-on-failure -j "$(nproc)" --timeout 600
