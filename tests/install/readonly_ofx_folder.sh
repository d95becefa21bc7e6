#!/bin/sh
# Runs the read-only OFX folder case of install_tests against a read-only bind
# mount in a private mount namespace. Usage: readonly_ofx_folder.sh INSTALL_TESTS
# Exit 77: unshare is not permitted here.
set -eu
tests=$(realpath "$1")
if ! unshare -m true 2>/dev/null; then
  echo "SKIP: unshare -m is not permitted here"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/Plugins/Vornix.ofx.bundle/Contents"
echo 1.0 >"$work/Plugins/Vornix.ofx.bundle/Contents/version.txt"
unshare -m sh -c '
  set -e
  mount --make-rprivate /
  mount --bind "$1" "$1"
  mount -o remount,bind,ro "$1"
  AMBROOK_TEST_READONLY_OFX="$1" "$2" --gtest_filter=ReadOnlyOfxFolder.*
' sh "$work/Plugins" "$tests"
