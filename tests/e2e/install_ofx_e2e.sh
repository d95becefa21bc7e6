#!/bin/sh
# install_ofx end to end: in a private mount and network namespace, with a
# tmpfs on the OFX plug-in folder, installs archives from a loopback server
# through ambrook-invoke and checks what every install leaves behind.
# Usage: install_ofx_e2e.sh AMBROOK_INVOKE FIXTURE_SERVER. Exit 77: cannot run here.
set -eu

if [ "${1:-}" != --inside ]; then
  invoke=$(realpath "$1") server=$(realpath "$2")
  if ! unshare -mn true 2>/dev/null; then
    echo "SKIP: unshare -mn is not permitted here"
    exit 77
  fi
  ofx=$("$invoke" --folders | sed -n 1p)
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
  status=0
  unshare -mn sh "$0" --inside "$invoke" "$server" "$work" "$ofx" || status=$?
  exit "$status"
fi

invoke=$2 server=$3 work=$4 ofx=$5
top=/$(echo "$ofx" | cut -d/ -f2) # the OFX folder's top folder, /usr
bundle=$ofx/Vornix.ofx.bundle

mount --make-rprivate /
ip link set lo up
if [ ! -d "$ofx" ]; then
  # Give the top folder a writable layer in this namespace only, for the mount point.
  mkdir -p "$work/top-upper" "$work/top-work"
  if ! mount -t overlay overlay -o "lowerdir=$top,upperdir=$work/top-upper,workdir=$work/top-work" "$top"; then
    echo "SKIP: no mount point for the OFX folder"
    exit 77
  fi
  mkdir -p "$ofx"
fi
mount -t tmpfs tmpfs "$ofx"
mkdir -p "$work/tmp"
export TMPDIR="$work/tmp"
temp_folder=$TMPDIR/ambrook-ofx-install

"$server" >"$work/port" &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
for _ in $(seq 50); do
  [ -s "$work/port" ] && break
  sleep 0.1
done
url="http://127.0.0.1:$(cat "$work/port")/Win/"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

install() {
  "$invoke" install_ofx "{\"serverUrl\":\"$url\",\"filename\":\"$1\"}"
}

# The installed bundle: every file with its checksum.
snapshot() {
  (cd "$ofx" && find . -print | sort | while read -r f; do
    if [ -f "$f" ]; then echo "$f $(md5sum <"$f")"; else echo "$f"; fi
  done)
}

expect_version() {
  got=$("$invoke" get_installed_ofx_version)
  [ "$got" = "{\"ok\":\"$1\"}" ] || fail "installed version: $got, expected $1"
}

expect_install() {
  got=$(install "$1")
  [ "$got" = "{\"ok\":\"Successfully installed Vornix $2\"}" ] || fail "$1: $got"
  [ ! -e "$temp_folder" ] || fail "$1: the temporary install folder is left"
}

# Each archive installs whole, and replaces the earlier bundle.
expect_install Vornix_v1.0.0_Win.zip v1.0.0
expect_version v1.0.0
expect_install Vornix_v2.0.0_Win.zip v2.0.0
expect_version v2.0.0
[ ! -e "$bundle/Contents/1.0.0.txt" ] || fail "a file of the replaced version is left"
expect_install "Vornix_v3.0.0 beta_Win.zip" "v3.0.0 beta"
expect_version v3.0.0
[ "$(wc -c <"$bundle/Contents/Linux-x86-64/Vornix.ofx")" -eq 20000 ] || fail "the plug-in binary is not whole"

# Entries stored as links become regular files that hold the link's target text.
expect_install Vornix_v3.1.0_Win.zip v3.1.0
expect_version v3.1.0
while IFS='|' read -r file target; do
  if [ -L "$bundle/$file" ] || [ ! -f "$bundle/$file" ]; then
    fail "$file is not a regular file"
  elif [ "$(cat "$bundle/$file")" != "$target" ]; then
    fail "$file holds $(cat "$bundle/$file"), expected $target"
  fi
done <<'LINKS'
Contents/Linux-x86-64/libvornix.so|libvornix.so.3
Contents/Resources/passwd|../../../../../../etc/passwd
LINKS
[ -z "$(find "$ofx" -type l)" ] || fail "a link was installed: $(find "$ofx" -type l)"

# Refused archives leave the installed bundle as it was.
before=$(snapshot)
while IFS='|' read -r name answer; do
  got=$(install "$name")
  case $got in
    "{\"err\":\"$answer"*) ;;
    *) fail "$name: $got, expected an error beginning: $answer" ;;
  esac
  [ "$(snapshot)" = "$before" ] || fail "$name changed the installed bundle"
  for place in "$TMPDIR/escaped" "$work/escaped" /escaped "$ofx/escaped"; do
    [ ! -e "$place" ] || fail "$name wrote $place"
  done
done <<'CASES'
cut.zip|Failed to read zip file: invalid Zip archive: Could not find central directory end
escape.zip|Failed to read zip entry: ../escaped climbs above the install folder
deep-escape.zip|Failed to read zip entry: Vornix.ofx.bundle/../../escaped climbs above
drive.zip|Failed to read zip entry: C:/escaped names a drive
no-bundle.zip|Failed to install: the archive holds no Vornix.ofx.bundle folder at its top level
encrypted.zip|Failed to read zip entry: unsupported Zip archive: Password required to decrypt file
bad-crc.zip|Failed to write file: Invalid checksum
not-a-zip.zip|Failed to read zip file: invalid Zip archive: 
empty.zip|Failed to read zip file: invalid Zip archive: 
missing.zip|Download failed with status: 404 Not Found
CASES
expect_version v3.1.0
# A failed download leaves the earlier install's temporary folder alone.
[ -d "$temp_folder" ] || fail "the failed download removed the temporary install folder"

[ "$failures" -eq 0 ] || exit 1
echo "install_ofx end to end: all checks passed"
