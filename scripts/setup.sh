#!/usr/bin/env bash
# Installs everything Trevano needs to build, run and test on Debian 12.
# Idempotent: packages already present are skipped, so a second run is quick.
set -euo pipefail

packages=(
  # build
  cmake g++ ninja-build pkg-config ccache clang
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-multimedia-dev qt6-charts-dev
  qt6-svg-dev libqt6opengl6-dev libqt6svg6 qt6-l10n-tools
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev libavfilter-dev
  libsqlite3-dev libxlsxwriter-dev libbenchmark-dev
  # a library on a PostgreSQL + PostGIS server: the client library to build; the server and
  # PostGIS for the tests and the benchmark, which start private clusters of their own
  libpq-dev postgresql postgresql-15 postgresql-15-postgis-3
  libclang-rt-14-dev
  # reads the GPS of cameras the program has no reader of (the telemetry fallback)
  libimage-exiftool-perl
  # clip export: finds faces and number plates to blur (the cascades are in opencv-data)
  libopencv-objdetect-dev libopencv-imgproc-dev libopencv-core-dev opencv-data
  # runtime plugins
  qt6-qpa-plugins qt6-image-formats-plugins libqt6sql6-sqlite
  # tests and checks
  xvfb xauth poppler-utils ffmpeg imagemagick unzip
  pulseaudio  # a private sound server for the tests of the sound output
  mpv         # the benchmark that compares the viewer with the players people use (ffplay comes with ffmpeg)
  xdotool libx11-dev python3  # that benchmark drives the viewer, times windows appearing, prints its tables
  fonts-dejavu-core
  # the Debian package (scripts/package.sh) and the installed program's test (scripts/test-installed.sh):
  # CPack's shlibdeps, the icons drawn from the SVG, the checks of the package, its desktop entry,
  # software centre entry, manual pages and bash completion
  dpkg-dev file librsvg2-bin lintian appstream desktop-file-utils man-db bash-completion
)

sudo_cmd=()
if [ "$(id -u)" != 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q "${missing[@]}"
else
  echo "setup: all Debian packages present"
fi

