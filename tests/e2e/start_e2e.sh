#!/bin/sh
# The start as under sudo: root, no display, no session bus, and the maker's file
# server out of reach. The start says on which virtual display the window is and
# runs the program against the sample file server; once the window has been
# closed, no process that the start made is left and nothing outside its
# namespaces has changed.
# Usage: start_e2e.sh BUILD_FOLDER
# Exit 77: cannot run here.
set -eu

build=$(realpath "$1")
root=$(cd "$(dirname "$0")/../.." && pwd)
if [ "$(id -u)" -ne 0 ] || ! unshare -mnpf true 2>/dev/null; then
  echo "SKIP: unshare -mnpf is not permitted here"
  exit 77
fi
. "$root/tests/window/program_helpers.sh"
work=$(mktemp -d)
finish() {
  [ -n "${openbox_pid:-}" ] && kill "$openbox_pid" 2>/dev/null
  [ -n "${start_pid:-}" ] && kill "$start_pid" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT

# Every process of the run inherits this mark in its environment.
mark=ambrook-start-test-$$
marked() {
  grep -lsz "^AMBROOK_START_TEST=$mark\$" /proc/[0-9]*/environ | cut -d/ -f3 || true
}
ofx=$("$build/ambrook-invoke" --folders | sed -n 1p)
outside() {
  md5sum /etc/hosts /etc/ssl/certs/ca-certificates.crt
  ls -la "$(dirname "$ofx")" 2>&1 || true
}
before=$(outside)
mkdir "$work/home"

# Without a network the maker's file server cannot be reached.
unshare -n env -i PATH="$PATH" HOME="$work/home" AMBROOK_START_TEST="$mark" \
  WEBKIT_DISABLE_COMPOSITING_MODE=1 LIBGL_ALWAYS_SOFTWARE=1 \
  bash "$root/scripts/start-built.sh" "$build" >"$work/output" 2>&1 &
start_pid=$!

display=
for _ in $(seq 300); do
  display=$(sed -n 's/.*on the virtual display \(:[0-9]*\) (Xvfb; its key: XAUTHORITY=\(.*\)),'\
'.*end the run with Ctrl+C\.$/\1 \2/p' "$work/output")
  [ -n "$display" ] && break
  sleep 0.1
done
if [ -z "$display" ]; then
  cat "$work/output"
  fail "the start does not say on which virtual display the window is"
  exit 1
fi
grep -q "starting the program against the bundled sample file server" "$work/output" ||
  fail "the start does not run the program against the sample file server"
export DISPLAY="${display% *}" XAUTHORITY="${display#* }"
window=$(wait_tenths=300 find_window 'Ambrook Plugins') || true
if [ -z "$window" ]; then
  cat "$work/output"
  fail "no window 'Ambrook Plugins' appeared on $display"
  exit 1
fi
start_window_manager
openbox_pid=$!
sleep 2 # the page loads and makes its first calls
xprop -root AT_SPI_BUS 2>/dev/null | grep -q '=' &&
  fail "the run published an accessibility bus on the display"
[ -n "$(marked)" ] || fail "no process of the run carries the mark"

# Alt+F4 closes the window once the window manager has taken it; on a loaded machine that
# may need another try.
ended=
for _ in 1 2 3 4 5; do
  xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4 2>/dev/null || true
  for _ in $(seq 50); do
    kill -0 "$start_pid" 2>/dev/null || { ended=yes; break; }
    sleep 0.1
  done
  [ -n "$ended" ] && break
done
if [ -n "$ended" ]; then
  status=0
  wait "$start_pid" || status=$?
  start_pid=
  [ "$status" -eq 0 ] || fail "the run ended with status $status"
else
  fail "the run did not end once its window was closed"
fi
kill "$openbox_pid" 2>/dev/null || true  # it may have ended with the display
openbox_pid=

# What the start made ends with the window (the virtual display a moment later).
for _ in $(seq 50); do
  [ -z "$(marked)" ] && break
  sleep 0.1
done
left=$(marked)
[ -z "$left" ] ||
  fail "processes of the run are left:$(for pid in $left; do printf ' %s' "$(cat /proc/"$pid"/comm)"; done)"
[ "$(outside)" = "$before" ] || fail "the run changed the system outside its namespaces"
written=$(cd "$work/home" && find . -mindepth 1 -path ./.cache -prune -o -print)
[ -z "$written" ] || fail "the run wrote into the home folder: $written"

if [ "$failures" -eq 0 ]; then
  echo "the start without a display or a session bus: all checks passed"
else
  cat "$work/output"
  exit 1
fi
