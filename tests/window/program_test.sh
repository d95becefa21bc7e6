#!/usr/bin/env bash
# The real program on a virtual display with a window manager:
# program_test.sh PROGRAM FAILING_CONTEXT_BUILD NO_ICON_BUILD SCREENSHOT
set -uo pipefail
program=$1 failing_context=$2 no_icon=$3 screenshot=$4
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT
. "$(dirname "$0")/program_helpers.sh"

size_of() { xwininfo -id "$1" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'; }

start_window_manager

# Start, look, try to resize, close.
"$program" 2>"$work/stderr" &
pid=$!
if id=$(find_window "Ambrook Plugins"); then
  [ "$(xdotool getwindowname "$id")" = "Ambrook Plugins" ] || fail "title is $(xdotool getwindowname "$id")"
  [ "$(xdotool getactivewindow)" = "$id" ] || fail "the window did not take the focus"
  [ "$(size_of "$id")" = 800x1000 ] || fail "size is $(size_of "$id"), not 800x1000"
  xprop -id "$id" WM_NORMAL_HINTS | grep -q "minimum size: 800 by 1000" || fail "no minimum size hint"
  xprop -id "$id" WM_NORMAL_HINTS | grep -q "maximum size: 800 by 1000" || fail "no maximum size hint"
  xdotool windowsize "$id" 1100 1050
  sleep 0.5
  [ "$(size_of "$id")" = 800x1000 ] || fail "resized to $(size_of "$id")"
  sleep 1  # let the page paint
  import -window root "$screenshot"
  xdotool windowactivate --sync "$id" key --clearmodifiers alt+F4
  wait_for_end $pid
  [ "$status" = 0 ] || fail "closing the window ended the program with status $status"
  [ -s "$work/stderr" ] && fail "standard error is not empty: $(cat "$work/stderr")"
else
  fail "no window 'Ambrook Plugins' appeared"
  kill $pid
fi

# A context that fails to build: status 101, the fixed line, no window.
"$failing_context" 2>"$work/stderr" &
pid=$!
wait_for_end $pid
[ "$status" = 101 ] || fail "failing context: status $status"
tail -n 1 "$work/stderr" | grep -qx "The generated application context failed during its creation." ||
  fail "failing context: last line of standard error: $(tail -n 1 "$work/stderr")"
grep -q "fatal error in thread 'create-generated-app-context'" "$work/stderr" ||
  fail "failing context: no fatal-error report of the start-up thread: $(cat "$work/stderr")"
xdotool search --name "Ambrook Plugins" >/dev/null 2>&1 && fail "failing context: a window appeared"

# A window that cannot be created.
"$no_icon" 2>"$work/stderr" &
wait_for_end $!
[ "$status" = 101 ] || fail "no icon: status $status"
grep -q "^Failed to setup app: the window icon is not a 32 x 32 RGBA image$" "$work/stderr" ||
  fail "no icon: standard error: $(cat "$work/stderr")"

# No display: the application cannot be built.
env -u DISPLAY -u WAYLAND_DISPLAY "$program" 2>"$work/stderr" &
wait_for_end $!
[ "$status" = 101 ] || fail "no display: status $status"
grep -q "^error while running the application: cannot open the display$" "$work/stderr" ||
  fail "no display: standard error: $(cat "$work/stderr")"

[ $failures = 0 ] && echo "all program checks passed"
exit $((failures > 0))
