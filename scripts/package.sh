#!/usr/bin/env bash
# Builds the Debian package of the viewer and the command line:
#   build/package/trevano_<version>_amd64.deb   (then: sudo apt-get install ./build/package/trevano_*.deb)
# Reuses the build tree build/ ($TREVANO_BUILD_DIR): configures it when it is new and builds
# only what the package holds (the two programs, their manual pages and completion, the skin
# bundle, the icons and documents), so a tree already built is packed in seconds. Then CPack
# makes the package (dependencies from dpkg-shlibdeps) and it is checked: lintian (an error
# fails; the warnings that stay are explained in the README), appstreamcli validate on the
# software centre's entry, desktop-file-validate on the desktop entry.
# The package's path is the last line printed.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${TREVANO_BUILD_DIR:-$here/build}"
bash "$here/scripts/setup.sh" >&2
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${TREVANO_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
fi
cmake --build "$build_dir" -j "$(nproc)" --target trevano_package_contents >&2

rm -rf "$build_dir/package"
(cd "$build_dir" && cpack -G DEB --config CPackConfig.cmake >&2)
debs=("$build_dir"/package/trevano_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "package: cpack made no single trevano_*.deb in $build_dir/package" >&2
  exit 1
fi
deb="${debs[0]}"

echo "package: checking $deb" >&2
lintian --fail-on error "$deb" >&2
appstreamcli validate --no-net --strict "$build_dir"/share/metainfo/*.metainfo.xml >&2
desktop-file-validate "$here/resources/desktop/trevano.desktop" >&2
echo "$deb"
