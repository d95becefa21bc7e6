#!/usr/bin/env bash
# The Windows program under Wine on the virtual display, with a window manager:
#   program_windows_test.sh WINE PROGRAM FAKE_WEB_VIEW_BUILD FAILING_CONTEXT_BUILD SCREENSHOTS
# The Wine prefix and its settings come from the environment; the programs are copied to C:\
# and started from there. Into the folder SCREENSHOTS go the window with the stand-in web view
# (windows-window.png) and the dialog of the missing WebView2 runtime
# (missing-runtime-dialog.png).
set -uo pipefail
wine=$1 program=$2 fake_web_view=$3 failing_context=$4 screenshots=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
wait_tenths=300  # Wine starts programs slowly
. "$(dirname "$0")/program_helpers.sh"

drive_c=$WINEPREFIX/drive_c
mkdir -p "$drive_c/ambrook-tests"
cp "$program" "$fake_web_view" "$failing_context" "$drive_c/ambrook-tests/"
windows_path() { echo "C:\\ambrook-tests\\$(basename "$1")"; }

# Starts the Windows program in the background from C:\, its standard error into the file.
start() { (cd "$drive_c" && exec "$wine" "$(windows_path "$1")" 2>"$2") & }

# The standard error of the last run; the C run time writes its line breaks as CR LF.
errors() { tr -d '\r' <"$work/stderr"; }

runtime_key='HKCU\Software\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'

size_of() { xwininfo -id "$1" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'; }

echo "With a stand-in web view: the window, fixed at 800 x 1000, closed with status 0"
start "$fake_web_view" "$work/stderr"
pid=$!
if id=$(find_window "Ambrook Plugins"); then
  [ "$(xdotool getactivewindow)" = "$id" ] || fail "the window did not take the focus"
  [ "$(size_of "$id")" = 800x1000 ] || fail "size is $(size_of "$id"), not 800x1000"
  xdotool windowsize "$id" 1100 1050
  sleep 0.5
  [ "$(size_of "$id")" = 800x1000 ] || fail "resized to $(size_of "$id")"
  import -window root "$screenshots/windows-window.png"
  xdotool windowactivate --sync "$id" key --clearmodifiers alt+F4
  wait_for_end $pid
  [ "$status" = 0 ] || fail "closing the window ended the program with status $status"
  [ -n "$(errors)" ] && fail "standard error is not empty: $(errors)"
else
  fail "no window 'Ambrook Plugins' appeared; standard error: $(errors)"
  kill $pid
fi

echo "Without the WebView2 runtime: the dialog, then status 101"
start "$program" "$work/stderr"
pid=$!
if id=$(find_window Error); then
  xdotool search --onlyvisible --name "^Ambrook Plugins\$" >/dev/null 2>&1 &&
    fail "the program's window is shown behind the dialog"
  sleep 1  # let the dialog paint
  import -window root "$screenshots/missing-runtime-dialog.png"
  xdotool windowactivate --sync "$id" key Escape
  wait_for_end $pid
  [ "$status" = 101 ] || fail "after Esc the program ended with status $status"
  errors | grep -qx "Failed to setup app: could not find the WebView2 runtime" ||
    fail "standard error: $(errors)"
else
  fail "no dialog 'Error' appeared; standard error: $(errors)"
  kill $pid
fi

echo "With the runtime: no dialog, no web view of this build, status 101"
"$wine" reg add "$runtime_key" /v pv /d 120.0.2210.91 /f >/dev/null 2>&1
start "$program" "$work/stderr"
wait_for_end $!
[ "$status" = 101 ] || fail "with the runtime: status $status"
errors | grep -qx "Failed to setup app: this build holds no WebView2 web view" ||
  fail "with the runtime: standard error: $(errors)"
"$wine" reg delete "$runtime_key" /f >/dev/null 2>&1

echo "A context that fails: its fixed line, status 101"
start "$failing_context" "$work/stderr"
wait_for_end $!
[ "$status" = 101 ] || fail "failing context: status $status"
errors | tail -n 1 | grep -qx "The generated application context failed during its creation." ||
  fail "failing context: last line of standard error: $(errors | tail -n 1)"
errors | grep -q "fatal error in thread 'create-generated-app-context'" ||
  fail "failing context: no fatal-error report of the start-up thread: $(errors)"

[ "$failures" = 0 ] && echo "PASS: the Windows program" || exit 1
