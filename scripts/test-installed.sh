#!/usr/bin/env bash
# The installed program, tested as a user meets it (run as root; CI runs it after the suite):
# builds the Debian package from the build tree (scripts/package.sh), installs it with
# apt-get, and as a new unprivileged user runs the programs from /usr/bin: versions,
# mkdemo, index, search, telemetry of a real camera's file, a clip with blurring (the
# cascades of opencv-data) and its overlay (fonts), and the viewer on a demo recording under
# a virtual display until its window shows the recording's picture. Then it checks that
# the user's runs wrote only into the user's data, cache and config folders, purges the
# package and checks that nothing of it is left. A failure names its step.
# A package left installed by an earlier run is purged first; the user is made anew. apt-get
# waits for another apt-get on the machine to finish (15 min at most).
#
#   TREVANO_REAL_FILES  folder of real cameras' files (default: ../shared/realfiles beside
#                       the repository); the telemetry step is skipped when it is absent
#   TREVANO_BUILD_DIR   the build tree to package (default: build)
#   TREVANO_INSTALLED_TEST_KEEP  folder to copy the viewer's screenshot into (default: the
#                       build tree's installed-test/)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${TREVANO_BUILD_DIR:-$here/build}"
real_files="${TREVANO_REAL_FILES:-$here/../shared/realfiles}"
keep_dir="${TREVANO_INSTALLED_TEST_KEEP:-$build_dir/installed-test}"
test_user=trevano-installed-test
export DEBIAN_FRONTEND=noninteractive

step="start"
start=$SECONDS
work=""
viewer_pid=""
begin() {
  step="$1"
  echo "installed: $step"
}
fail() {
  echo "installed: FAILED at step '$step': $*" >&2
  exit 1
}
cleanup() {
  local status=$?
  if [ -n "$viewer_pid" ] && kill -0 "$viewer_pid" 2>/dev/null; then
    kill "$viewer_pid" 2>/dev/null || true
    wait "$viewer_pid" 2>/dev/null || true
  fi
  if [ $status -ne 0 ]; then
    echo "installed: FAILED at step '$step' (exit $status)" >&2
    # Leave the machine as it was: the package and the user go.
    if dpkg-query -W -f='${Status}' trevano 2>/dev/null | grep -q installed; then
      apt-get -o DPkg::Lock::Timeout=900 purge -y -q trevano >/dev/null 2>&1 || true
    fi
  fi
  if id "$test_user" >/dev/null 2>&1; then
    userdel --remove "$test_user" >/dev/null 2>&1 || true
  fi
  if [ -n "$work" ]; then rm -rf "$work"; fi
}
trap cleanup EXIT

if [ "$(id -u)" != 0 ]; then
  echo "installed: run as root (it installs and purges the package and makes a user)" >&2
  exit 2
fi

begin "package"
deb="$(bash "$here/scripts/package.sh" | tail -n 1)"
[ -f "$deb" ] || fail "scripts/package.sh made no package"
version="$(dpkg-deb --field "$deb" Version)"
echo "installed: $deb (version $version)"

begin "remove an earlier install"
if dpkg-query -W -f='${Status}' trevano 2>/dev/null | grep -q 'installed\|config-files'; then
  apt-get -o DPkg::Lock::Timeout=900 purge -y -q trevano >/dev/null
fi

begin "install"
# apt-get resolves the dependencies from the package's Depends, as a user's install does.
apt-get -o DPkg::Lock::Timeout=900 install -y -q "$(realpath "$deb")" >/dev/null
installed_files="$(dpkg -L trevano)"

begin "installed files"
for file in /usr/bin/trevano /usr/bin/trevano-cli /usr/share/trevano/DovuzAdor.rcc \
    /usr/share/applications/trevano.desktop /usr/share/icons/hicolor/scalable/apps/trevano.svg \
    /usr/share/icons/hicolor/48x48/apps/trevano.png /usr/share/icons/hicolor/256x256/apps/trevano.png \
    /usr/share/man/man1/trevano.1.gz /usr/share/man/man1/trevano-cli.1.gz \
    /usr/share/bash-completion/completions/trevano-cli /usr/share/doc/trevano/copyright; do
  [ -f "$file" ] || fail "$file is not installed"
done
metainfo="$(grep '^/usr/share/metainfo/.*\.metainfo\.xml$' <<<"$installed_files" || true)"
[ -n "$metainfo" ] || fail "no software centre entry in /usr/share/metainfo"
appstreamcli validate --no-net --strict "$metainfo" >/dev/null || fail "appstreamcli validate $metainfo"
desktop-file-validate /usr/share/applications/trevano.desktop || fail "desktop-file-validate"
grep -q '^MimeType=.*video/mp4;.*inode/directory;' /usr/share/applications/trevano.desktop ||
  fail "the desktop entry does not offer MP4 files and folders"
# The desktop's "Open with" list, as the desktop-file-utils trigger leaves it.
if command -v update-desktop-database >/dev/null; then
  for type in video/mp4 inode/directory; do
    grep -q "^$type=.*trevano\.desktop" /usr/share/applications/mimeinfo.cache ||
      fail "\"Open with\" for $type does not offer trevano"
  done
fi
for page in trevano trevano-cli; do
  warnings="$(MANWIDTH=80 man --warnings -E UTF-8 "$page" 2>&1 >/dev/null)" || fail "man $page"
  [ -z "$warnings" ] || fail "man $page warns: $warnings"
done
# The completion as bash-completion loads it when trevano-cli is first completed.
complete_words() {
  bash -c 'source /usr/share/bash-completion/bash_completion && _completion_loader trevano-cli
    complete -p trevano-cli >/dev/null || exit 3
    COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}; _trevano_cli 2>/dev/null; echo "${COMPREPLY[*]}"' bash "$@"
}
[ "$(complete_words trevano-cli exp)" = export ] || fail "bash completion of a command: $(complete_words trevano-cli exp)"
[ "$(complete_words trevano-cli export --la)" = --layout ] || fail "bash completion of an option"
[ "$(complete_words trevano-cli export --layout "")" = "each side pip" ] || fail "bash completion of a value"
# The programs find their data from their own folder: no path of the build machine is in them.
for program in /usr/bin/trevano /usr/bin/trevano-cli; do
  for path in "$here" "$build_dir"; do
    if grep -qaF "$path" "$program"; then fail "$program holds the build path $path"; fi
  done
done

begin "user"
if id "$test_user" >/dev/null 2>&1; then userdel --remove "$test_user" >/dev/null 2>&1 || true; fi
useradd --create-home --user-group --shell /bin/bash "$test_user"
home="$(getent passwd "$test_user" | cut -d: -f6)"
work="$(mktemp -d /tmp/trevano-installed.XXXXXX)"
chown "$test_user:" "$work"
mkdir -p "$keep_dir"
# The user's own environment: nothing of root's, the programs from PATH.
as_user() {
  runuser -u "$test_user" -- env -i HOME="$home" USER="$test_user" LOGNAME="$test_user" \
    PATH=/usr/bin:/bin LANG=C.UTF-8 XDG_RUNTIME_DIR="$work/runtime" "$@"
}
as_user mkdir -m 0700 "$work/runtime"
as_user touch "$work/.started"

begin "trevano-cli --version"
[ "$(as_user trevano-cli --version)" = "trevano-cli $version" ] || fail "trevano-cli --version is not $version"
[ "$(as_user trevano --version)" = "trevano $version" ] || fail "trevano --version is not $version"

begin "trevano-cli mkdemo"
# Four recordings: the fourth is an event recording.
as_user trevano-cli mkdemo "$work/card" --count 4 --seconds 6 >"$work/mkdemo.txt"
[ "$(grep -c '_1\.mp4$' "$work/mkdemo.txt")" = 4 ] || fail "mkdemo wrote $(cat "$work/mkdemo.txt")"

begin "trevano-cli index"
as_user trevano-cli index "$work/card" --db "$work/library.db"

begin "trevano-cli search"
as_user trevano-cli search --db "$work/library.db" >"$work/search.txt"
[ "$(wc -l <"$work/search.txt")" = 4 ] || fail "search found $(cat "$work/search.txt")"
as_user trevano-cli search --db "$work/library.db" --kinds event >"$work/events.txt"
grep -q '^evt_' "$work/events.txt" || fail "search --kinds event found $(cat "$work/events.txt")"

begin "trevano-cli telemetry"
if [ -f "$real_files/gopro_karma.mp4" ]; then
  # Read as the user reads a file of theirs.
  install -o "$test_user" -m 0644 "$real_files/gopro_karma.mp4" "$work/gopro_karma.mp4"
  as_user trevano-cli telemetry "$work/gopro_karma.mp4" >"$work/telemetry.csv"
  # time_ms,utc,latitude,longitude,...: the flight near 33.125 N, 117.33 W.
  fixes="$(grep -c '^[0-9]*,[^,]*,33\.12[0-9]*,-117\.3' "$work/telemetry.csv" || true)"
  [ "${fixes:-0}" -ge 40 ] ||
    fail "telemetry read ${fixes:-0} fixes of the GoPro file: $(head -5 "$work/telemetry.csv")"
else
  echo "installed: skipped: no $real_files/gopro_karma.mp4"
fi

# A normal recording's front file (the first recording, after power-on, has no GPS fix yet).
front="$(grep '/rec_.*_1\.mp4$' "$work/mkdemo.txt" | head -n 1)"

begin "trevano-cli map and eco (drawn without a display)"
as_user trevano-cli map "$front" -o "$work/map.png" >/dev/null 2>"$work/map.txt" ||
  fail "$(cat "$work/map.txt")"
[ -s "$work/map.png" ] || fail "map wrote no picture"
as_user trevano-cli eco --db "$work/library.db" --pdf "$work/eco.pdf" --xlsx "$work/eco.xlsx" >/dev/null \
  2>"$work/eco.txt" || fail "$(cat "$work/eco.txt")"
[ -s "$work/eco.pdf" ] && [ -s "$work/eco.xlsx" ] || fail "eco wrote no report"

begin "trevano-cli export with blurring and overlay"
as_user trevano-cli export "$front" --from 1 --to 3 --exact --blur faces,plates --overlay -o "$work/clip.mp4" \
  >/dev/null 2>"$work/export.txt" || fail "$(cat "$work/export.txt")"
[ -s "$work/clip.mp4" ] || fail "export wrote no clip"

begin "trevano on a demo recording"
bash "$here/scripts/installed/show-viewer.sh" "$test_user" "$home" "$work" "$front" "$keep_dir/viewer.png" ||
  fail "the viewer did not show the recording (screenshot: $keep_dir/viewer.png)"

begin "the viewer's data and dependencies"
maps="$keep_dir/viewer.png.maps"
# The skin bundle came from the installed data folder, found from /usr/bin.
grep -q ' /usr/share/trevano/DovuzAdor.rcc$' "$maps" || fail "the viewer did not load /usr/share/trevano/DovuzAdor.rcc"
# OpenCV comes with the vision module, which only blurring loads (the export above found it
# in the private library folder): a viewer showing a recording has neither.
! grep -q -e 'libopencv' -e 'libtrevano-vision' "$maps" || fail "the viewer loaded OpenCV without blurring"
# Every library and plugin the running viewer had mapped belongs to a package that an
# install brings, the package's dependencies and recommendations followed as apt-get does
# by default, or to an essential package: what dpkg-shlibdeps cannot see (Qt's plugins and
# what they load) is covered too. (Recommendations count because libraries of Debian's
# own load optional ones that way: libX11 loads libXcursor when it is there.)
closure="$(apt-cache depends --recurse --no-suggests --no-conflicts --no-breaks --no-replaces \
  --no-enhances trevano | grep -v '^ ' | tr -d '<>' | sed 's/:.*//' | sort -u)"
closure+=$'\n'"$(dpkg-query -W -f='${Essential} ${Package}\n' | sed -n 's/^yes //p')"
libraries="$(awk '$6 ~ /^\/(usr\/)?lib\// {print $6}' "$maps" | sort -u)"
owners="$(dpkg-query -S $libraries 2>/dev/null | cut -d: -f1 | tr ',' '\n' | tr -d ' ' | sort -u || true)"
# Libraries dpkg knows under /lib (the /usr merge) are asked for again there.
unknown="$(dpkg-query -S $libraries 2>&1 >/dev/null | sed -n 's|.*pattern /usr/lib/|/lib/|p' || true)"
if [ -n "$unknown" ]; then
  owners+=$'\n'"$(dpkg-query -S $unknown 2>/dev/null | cut -d: -f1 | tr ',' '\n' | tr -d ' ' | sort -u || true)"
  unowned="$(dpkg-query -S $unknown 2>&1 >/dev/null | sed -n 's/.*pattern //p' || true)"
  [ -z "$unowned" ] || fail "libraries of no package mapped by the viewer: $unowned"
fi
missing=""
for owner in $(echo "$owners" | sort -u); do
  [ "$owner" = trevano ] && continue
  grep -qx "$owner" <<<"$closure" || missing+="$owner "
done
[ -z "$missing" ] || fail "the viewer used packages the package does not depend on: $missing"

begin "the user's files"
# Every file the user's runs made lies in the user's data, cache or config folder, or in
# the test's own folder: none beside the program, none elsewhere on the machine.
strays="$(find / -xdev \( -path /proc -o -path /sys -o -path "$work" -o -path "$home" \) -prune -o \
  -user "$test_user" -print 2>/dev/null || true)"
for temporary in /tmp /var/tmp /dev/shm; do
  strays+="$(find "$temporary" -path "$work" -prune -o -user "$test_user" -print 2>/dev/null || true)"
done
[ -z "$strays" ] || fail "the user's runs wrote outside the user's folders: $strays"
in_home="$(cd "$home" && find . -newer "$work/.started" -type f | sort)"
echo "$in_home" | sed 's|^\./|installed:   ~/|'
outside="$(echo "$in_home" | grep -v -e '^\./\.local/share/' -e '^\./\.cache/' -e '^\./\.config/' || true)"
[ -z "$outside" ] || fail "written in the home folder outside its data, cache and config folders: $outside"

begin "purge"
apt-get -o DPkg::Lock::Timeout=900 purge -y -q trevano >/dev/null
if dpkg-query -W -f='${Status}' trevano 2>/dev/null | grep -q 'installed\|config-files'; then
  fail "dpkg still knows trevano after the purge"
fi
left=""
while IFS= read -r file; do
  case "$file" in
  /usr/* | /etc/*) if [ -f "$file" ] || [ -L "$file" ]; then left+="$file "; fi ;;
  esac
done <<<"$installed_files"
left+="$(find /usr /etc -iname '*trevano*' 2>/dev/null | tr '\n' ' ')"
# Nor in the desktop's caches that the triggers rebuild.
for cache in /usr/share/applications/mimeinfo.cache /usr/share/icons/hicolor/icon-theme.cache; do
  if [ -f "$cache" ] && grep -qa trevano "$cache"; then left+="(named in $cache) "; fi
done
[ -z "${left// /}" ] || fail "left after the purge: $left"

step="done"
echo "installed: passed in $((SECONDS - start)) s"
