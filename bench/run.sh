#!/bin/sh
# The benchmark: the install, the two fetches and start-up, each beside its
# peers, timed in alternation. See bench/README.md.
# Usage: bench/run.sh [--build DIR] [--quick] [--rounds N] [--only install,fetch,startup]
#                     [--fixtures a,b,d,e] [--keep-fixtures] [--screenshots] [--without-cp]
# Builds nothing: run scripts/build.sh first. Needs root (a private mount and
# network namespace); exits 77 where it cannot run.
set -eu

if [ "${1:-}" != --inside ]; then
  repo=$(cd "$(dirname "$0")/.." && pwd)
  build=$repo/build
  if [ "${1:-}" = --build ]; then
    build=$(realpath "$2")
    shift 2
  fi
  for tool in nginx bsdtar curl python3 xvfb-run unshare mount; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "SKIP: $tool is missing (scripts/setup.sh installs it)"
      exit 77
    fi
  done
  if [ "$(id -u)" -ne 0 ] || ! unshare -mn true 2>/dev/null; then
    echo "SKIP: a private mount and network namespace needs root and unshare"
    exit 77
  fi
  for program in ambrook ambrook-invoke bench/bench-floor bench/bench-make-fixtures \
      bench/bench-bare-page bench/libbench-paint-hook.so bench/bench-time-run; do
    if [ ! -e "$build/$program" ]; then
      echo "$0: $build/$program is missing: build first (scripts/build.sh)" >&2
      exit 1
    fi
  done
  work=$(mktemp -d "$build/bench/run.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  status=0
  unshare -mn sh "$0" --inside "$repo" "$build" "$work" "$@" || status=$?
  exit "$status"
fi

repo=$2 build=$3 work=$4
shift 4
# Debian's python3 runs the benchmark and is the fetches' peer, before any other on the path.
python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3
ofx=/usr/OFX/Plugins

# Mounts from here on stay in this namespace.
mount --make-rprivate /
ip link set lo up
if [ ! -d "$ofx" ]; then
  # Give /usr a writable layer in this namespace only, for the mount point.
  mkdir -p "$work/usr-upper" "$work/usr-work"
  mount -t overlay overlay -o "lowerdir=/usr,upperdir=$work/usr-upper,workdir=$work/usr-work" /usr
  mkdir -p "$ofx"
fi

status=0
"$python" "$repo/bench/bench.py" --repo "$repo" --build "$build" --work "$work" --ofx "$ofx" \
  --python "$python" --part files "$@" || status=$?
[ "$status" -eq 0 ] || exit "$status"
# Start-up on a virtual display, with the web view set up as the window tests set it up.
# What the display and the session bus say goes to a log, shown when the part fails.
xvfb-run -a -s "-screen 0 1280x1100x24" "$repo/tests/window/with_test_display.sh" \
  "$python" "$repo/bench/bench.py" --repo "$repo" --build "$build" --work "$work" --ofx "$ofx" \
  --part startup "$@" 2>"$work/display.log" || status=$?
[ "$status" -eq 0 ] || cat "$work/display.log" >&2
exit "$status"
