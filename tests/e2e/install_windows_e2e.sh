#!/bin/sh
# The Windows native side end to end under Wine: inside the sample server's private mount and
# network namespace, ambrook-invoke.exe in a fresh prefix lists the Win versions over HTTPS,
# installs two of them, reads the installed version back, lists and installs DCTL files from
# the fixture server, and refuses climbing DCTL names and archives with climbing entries,
# keeping the installed bundle. The prefix has no drive but C: (Wine's Z: is the host's /) and
# the program starts from C:\, so nothing may land outside the prefix's C:; the host's
# /Library and /usr/OFX are compared before and after.
# Usage: install_windows_e2e.sh AMBROOK_INVOKE_EXE SAMPLE_SERVER FIXTURE_SERVER
# Exit 77: cannot run here.
set -eu

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

if [ "${1:-}" != --inside ]; then
  if [ $# -ne 3 ]; then
    echo "usage: $0 AMBROOK_INVOKE_EXE SAMPLE_SERVER FIXTURE_SERVER" >&2
    exit 2
  fi
  exe=$(realpath "$1") server=$(realpath "$2") fixtures=$(realpath "$3")
  if [ "$(id -u)" -ne 0 ] || ! unshare -mn true 2>/dev/null; then
    echo "SKIP: a private mount and network namespace needs root and unshare"
    exit 77
  fi
  for tool in "$wine" "$wineserver"; do
    [ -x "$tool" ] || { echo "SKIP: $tool is not installed"; exit 77; }
  done
  # The host folders that the commands use on the other systems: each absent, or its files.
  host_folders() {
    for folder in /Library /usr/OFX; do
      if [ -e "$folder" ]; then
        find "$folder" -exec stat -c '%n %s %Y' {} + | sort
      else
        echo "$folder absent"
      fi
    done
  }
  before=$(host_folders)
  echo "host before: $(echo "$before" | tr '\n' ' ')"
  status=0
  sh "$(dirname "$0")/../../sample/run-with-sample-server.sh" "$server" \
    sh "$0" --inside "$exe" "$fixtures" || status=$?
  after=$(host_folders)
  echo "host after: $(echo "$after" | tr '\n' ' ')"
  if [ "$after" != "$before" ]; then
    echo "FAIL: the run changed the host's /Library or /usr/OFX"
    status=1
  fi
  exit "$status"
fi

exe=$2 fixtures=$3
# The sample server's namespace: a tmpfs on the Linux OFX folder, TMPDIR in the run's folder.
linux_ofx=/usr/OFX/Plugins
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY
unset DISPLAY WAYLAND_DISPLAY
work=$(mktemp -d)
prefix=$work/prefix
c=$prefix/drive_c
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# File names reach the host's file system as UTF-8.
export LC_ALL=C.UTF-8

"$fixtures" >"$work/port" &
fixtures_pid=$!
cleanup() {
  kill "$fixtures_pid" 2>/dev/null || true
  timeout 30 "$wineserver" -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
for _ in $(seq 50); do
  [ -s "$work/port" ] && break
  sleep 0.1
done
if [ ! -s "$work/port" ]; then
  echo "FAIL: the fixture server did not start"
  exit 1
fi
fixture_url="http://127.0.0.1:$(cat "$work/port")"

failures=0
fail() {
  printf 'FAIL: %s\n' "$*"
  failures=$((failures + 1))
}
step() { echo "step: $*"; }

step "preparing a fresh Wine prefix with C: as its only drive"
timeout 300 "$wine" wineboot -i
timeout 120 "$wineserver" -w
rm "$prefix/dosdevices/z:"
sinks=$(dirname "$0")/../../scripts/wine-port-sinks.sh
bash "$sinks" point "$wine"
cp "$exe" "$c/ambrook-invoke.exe"
# One server for every call that follows, until the cleanup ends it.
"$wineserver" -p
touch "$work/start"

# One page call from C:\, its reply without the console's carriage returns.
invoke() {
  (cd "$c" && timeout 120 "$wine" 'C:\ambrook-invoke.exe' "$@" </dev/null) | tr -d '\r'
}
# The Unix path in the prefix of a path on C: or on the current drive, which is C:.
in_prefix() {
  printf '%s%s\n' "$c" "$(printf '%s\n' "$1" | sed 's/^[A-Za-z]://' | tr '\\' /)"
}
# A Windows path as it appears within a JSON string.
json_path() { printf '%s\n' "$1" | sed 's/\\/\\\\/g'; }
# The installed bundle: every file with its checksum.
snapshot() {
  (cd "$ofx" && find . -print | sort | while read -r f; do
    if [ -f "$f" ]; then echo "$f $(md5sum <"$f")"; else echo "$f"; fi
  done)
}
expect_reply() { # expect_reply WHAT EXPECTED COMMAND [JSON]
  what=$1 expected=$2
  shift 2
  got=$(invoke "$@")
  [ "$got" = "$expected" ] || fail "$what: $got, expected $expected"
}

step "the folders: the OFX folder on C:, the DCTL folder rooted on the current drive"
folders=$(invoke --folders)
ofx_win=$(printf '%s\n' "$folders" | sed -n 1p) dctl_win=$(printf '%s\n' "$folders" | sed -n 2p)
[ "$ofx_win" = 'C:\Program Files\Common Files\OFX\Plugins' ] || fail "OFX folder: $ofx_win"
[ "$dctl_win" = '/Library\Application Support\Blackmagic Design\DaVinci Resolve\LUT\DCTL\Ambrook' ] ||
  fail "DCTL folder: $dctl_win"
ofx=$(in_prefix "$ofx_win") dctl=$(in_prefix "$dctl_win")
bundle=$ofx/Vornix.ofx.bundle

step "get_installed_ofx_version before any install"
expect_reply "version before any install" '{"err":"Vornix OFX plugin not installed"}' \
  get_installed_ofx_version

step "fetch_ofx_versions lists the Win versions over HTTPS"
sample_url=https://files.ambrook.com/OFX/Vornix/Win/
got=$(invoke fetch_ofx_versions "{\"serverUrl\":\"$sample_url\",\"platform\":\"Win\"}")
listed=$(printf '%s\n' "$got" | grep -o '"filename":"[^"]*","version":"[^"]*"' | tr '\n' ' ')
case $got in
  '{"ok":['*) ;;
  *) fail "fetch_ofx_versions: $got" ;;
esac
[ "$listed" = '"filename":"Vornix_v1.2.0_Win.zip","version":"1.2.0" "filename":"Vornix_v1.1.0_Win.zip","version":"1.1.0" "filename":"Vornix_v1.0.0_Win.zip","version":"1.0.0" ' ] ||
  fail "listed versions: $listed"

for version in 1.0.0 1.2.0; do
  step "install_ofx Vornix_v${version}_Win.zip, then get_installed_ofx_version"
  expect_reply "install $version" "{\"ok\":\"Successfully installed Vornix v$version\"}" \
    install_ofx "{\"serverUrl\":\"$sample_url\",\"filename\":\"Vornix_v${version}_Win.zip\"}"
  expect_reply "version after installing $version" "{\"ok\":\"v$version\"}" get_installed_ofx_version
  head -c 4096 "$bundle/Contents/Win64/Vornix.ofx" 2>/dev/null | head -n 1 |
    grep -qx "Vornix $version Win sample binary" || fail "the $version binary is not in the bundle"
  [ "$(ls "$ofx")" = Vornix.ofx.bundle ] || fail "beside the bundle: $(ls "$ofx")"
  [ -z "$(find "$c/users" -name ambrook-ofx-install -type d)" ] ||
    fail "the temporary install folder is left"
done
[ "$(wc -c <"$bundle/Contents/Win64/Vornix.ofx")" -eq 4096 ] || fail "the plug-in binary is not whole"

step "fetch_versions lists the DCTL files of the fixture server's index page"
expect_reply "DCTL listing" "$(printf '{"ok":["Film Look.dctl","Fil\303\251.dctl","Grade.dctle"]}')" \
  fetch_versions "{\"serverUrl\":\"$fixture_url/DCTL/\"}"

step "install_dctl installs each listed file into the DCTL folder"
# NAME as JSON text|the name's bytes
while IFS='|' read -r json_name name; do
  name=$(printf "$name")
  expect_reply "install_dctl $name" \
    "{\"ok\":\"Successfully installed $name to $(json_path "$dctl_win")\\\\$name\"}" \
    install_dctl "{\"serverUrl\":\"$fixture_url/DCTL\",\"filename\":\"$json_name\"}"
  printf '// %s\n__DEVICE__ float3 transform(int p_Width, int p_Height, int p_X, int p_Y, float p_R, float p_G, float p_B)\r\n{\r\n    return make_float3(p_R, p_G, p_B);\r\n}\n\032\000\377\n' \
    "$name" >"$work/expected.dctl"
  cmp -s "$work/expected.dctl" "$dctl/$name" || fail "$dctl/$name does not hold what was served"
done <<'NAMES'
Film Look.dctl|Film Look.dctl
Fil\u00e9.dctl|Fil\303\251.dctl
Grade.dctle|Grade.dctle
NAMES

step "install_dctl refuses names that lead outside the DCTL folder"
# NAME as JSON text; the reply shows it the same way.
while read -r json_name; do
  expect_reply "install_dctl $json_name" \
    "{\"err\":\"Refused to install $json_name: the file name leads outside the DCTL folder\"}" \
    install_dctl "{\"serverUrl\":\"$fixture_url/DCTL/\",\"filename\":\"$json_name\"}"
done <<'NAMES'
../escaped.dctl
..\\escaped.dctl
sub/../../escaped.dctl
sub\\..\\..\\escaped.dctl
/escaped.dctl
\\escaped.dctl
C:escaped.dctl
C:\\escaped.dctl
c:/escaped.dctl
NAMES
[ "$(ls "$dctl" | tr '\n' ' ')" = "$(printf 'Film Look.dctl Fil\303\251.dctl Grade.dctle ')" ] ||
  fail "the DCTL folder holds: $(ls "$dctl" | tr '\n' ' ')"

step "install_ofx refuses archives with entries that climb out, keeping the installed bundle"
before=$(snapshot)
while IFS='|' read -r name answer; do
  expect_reply "$name" "{\"err\":\"$answer\"}" \
    install_ofx "{\"serverUrl\":\"$fixture_url/Win/\",\"filename\":\"$name\"}"
  [ "$(snapshot)" = "$before" ] || fail "$name changed the installed bundle"
done <<'CASES' # the zip reader on Windows gives an entry's "\" as "/"
escape.zip|Failed to read zip entry: ../escaped climbs above the install folder
deep-escape.zip|Failed to read zip entry: Vornix.ofx.bundle/../../escaped climbs above the install folder
backslash-escape.zip|Failed to read zip entry: Vornix.ofx.bundle/../../escaped climbs above the install folder
drive.zip|Failed to read zip entry: C:/escaped names a drive
drive-relative.zip|Failed to read zip entry: C:escaped names a drive
CASES
expect_reply "version after the refused archives" '{"ok":"v1.2.0"}' get_installed_ofx_version

step "nothing is written outside the prefix's C:, nor where it does not belong on C:"
escaped=$(find "$prefix" -name '*escaped*' | head -n 5)
[ -z "$escaped" ] || fail "written: $escaped"
for place in /escaped* "$TMPDIR"/escaped* "$work"/escaped*; do
  [ ! -e "$place" ] || fail "written: $place"
done
drives=$(ls "$prefix/dosdevices" | grep -x '[a-z]:' | tr '\n' ' ')
[ "$drives" = "c: " ] || fail "the prefix's drives: $drives"
[ -z "$(ls -A "$linux_ofx")" ] || fail "written into $linux_ofx: $(ls -A "$linux_ofx")"
[ ! -e /Library ] || [ -z "$(find /Library -newer "$work/start" -print -quit)" ] ||
  fail "written into /Library"
# Every file the commands wrote on C: is in the OFX folder, the DCTL folder or the temporary one.
stray=$(find "$c" -newer "$work/start" -type f ! -path "$ofx/*" ! -path "$dctl/*" \
  ! -path "$c/users/*/Temp/*" | head -n 5)
[ -z "$stray" ] || fail "written on C:: $stray"

bash "$sinks" check || fail "a port sink was written or moved"

[ "$failures" -eq 0 ] || exit 1
echo "the Windows native side end to end: all checks passed"
