#!/usr/bin/env bash
# The Windows program under Wine on the virtual display, with a window manager:
#   program_windows_test.sh WINE PROGRAM FAILING_CONTEXT_BUILD SCREENSHOT
# The Wine prefix and its settings come from the environment; the programs are copied to C:\
# and started from there. The screenshot shows the dialog of the missing WebView2 runtime.
set -uo pipefail
wine=$1 program=$2 failing_context=$3 screenshot=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
wait_tenths=300  # Wine starts programs slowly
. "$(dirname "$0")/program_helpers.sh"

drive_c=$WINEPREFIX/drive_c
mkdir -p "$drive_c/ambrook-tests"
cp "$program" "$failing_context" "$drive_c/ambrook-tests/"
windows_path() { echo "C:\\ambrook-tests\\$(basename "$1")"; }

# Starts the Windows program in the background from C:\, its standard error into the file.
start() { (cd "$drive_c" && exec "$wine" "$(windows_path "$1")" 2>"$2") & }

# The standard error of the last run; the C run time writes its line breaks as CR LF.
errors() { tr -d '\r' <"$work/stderr"; }

runtime_key='HKCU\Software\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'

echo "Without the WebView2 runtime: the dialog, then status 101"
start "$program" "$work/stderr"
pid=$!
if id=$(find_window Error); then
  xdotool search --onlyvisible --name "^Ambrook Plugins\$" >/dev/null 2>&1 &&
    fail "the program's window is shown behind the dialog"
  sleep 1  # let the dialog paint
  import -window root "$screenshot"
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
