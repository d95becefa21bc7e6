#!/bin/sh
# Runs install_faults_tests in a private mount namespace in which /usr/OFX/Plugins is a mount
# point for the test's own file systems. Usage: install_faults.sh INSTALL_FAULTS_TESTS.
# Exit 77: cannot run here.
set -eu

if [ "${1:-}" != --inside ]; then
  tests=$(realpath "$1")
  if ! unshare -m true 2>/dev/null; then
    echo "SKIP: unshare -m is not permitted here"
    exit 77
  fi
  work=$(mktemp -d)
  status=0
  unshare -m sh "$0" --inside "$tests" "$work" || status=$?
  rm -rf "$work"
  exit "$status"
fi

tests=$2 work=$3
mount --make-rprivate /
if [ ! -d /usr/OFX/Plugins ]; then
  # Give /usr a writable layer in this namespace only, for the mount point.
  mkdir -p "$work/usr-upper" "$work/usr-work"
  if ! mount -t overlay overlay -o "lowerdir=/usr,upperdir=$work/usr-upper,workdir=$work/usr-work" /usr; then
    echo "SKIP: no mount point for the OFX folder"
    exit 77
  fi
  mkdir -p /usr/OFX/Plugins
fi
# A /tmp of this namespace's own, in which rows plant what other users leave there.
mount -t tmpfs -o mode=1777 tmpfs /tmp
# The test's loopback server is reached directly.
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
AMBROOK_INSTALL_FAULTS=1 exec "$tests"
