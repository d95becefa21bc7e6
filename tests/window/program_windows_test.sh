#!/usr/bin/env bash
# The Windows program under Wine on the virtual display, with a window manager:
#   program_windows_test.sh WINE PROGRAM FAKE_WEB_VIEW_BUILD FAILING_CONTEXT_BUILD READER OUTPUT
# The Wine prefix and its settings come from the environment; the programs are copied to C:\
# and started from there. READER is ambrook-read-window.exe, which reads a window back from the
# system. Into the folder OUTPUT go the window with the stand-in web view (windows-window.png),
# the dialog of the missing WebView2 runtime (missing-runtime-dialog.png), and in
# program-windows/ the standard error of every run and what the reader read.
set -uo pipefail
wine=$1 program=$2 fake_web_view=$3 failing_context=$4 reader=$5 output=$6
wait_tenths=300  # Wine starts programs slowly
here=$(dirname "$0")
. "$here/program_helpers.sh"

runs=$output/program-windows
rm -rf "$runs"
mkdir -p "$runs"
drive_c=$WINEPREFIX/drive_c
mkdir -p "$drive_c/ambrook-tests"
cp "$program" "$fake_web_view" "$failing_context" "$reader" "$drive_c/ambrook-tests/"
windows_path() { echo "C:\\ambrook-tests\\$(basename "$1")"; }

# start RUN PROGRAM: starts the Windows program in the background from C:\, its standard error
# into RUN.stderr.
start() { (cd "$drive_c" && exec "$wine" "$(windows_path "$2")" 2>"$runs/$1.stderr") & }

# errors RUN: the standard error of the run; the C run time writes its line breaks as CR LF.
errors() { tr -d '\r' <"$runs/$1.stderr"; }

# fatal_report RUN MESSAGE: whether the standard error of the run is exactly the main thread's
# fatal-error report with the message.
fatal_report() {
  local report
  report=$(errors "$1")
  [ "$(sed -n 2p <<<"$report")" = "$2" ] && [ "$(wc -l <<<"$report")" = 2 ] &&
    grep -qE "^fatal error in thread 'main' at src/[^ ]+:[0-9]+:$" <<<"$(head -n 1 <<<"$report")"
}

# read_window RUN TITLE: what the reader reads of the visible window with the title, into
# RUN.window; fails when there is none.
read_window() {
  (cd "$drive_c" && "$wine" "$(windows_path "$reader")" "$2") 2>&1 | tr -d '\r' >"$runs/$1.window"
  [ "${PIPESTATUS[0]}" = 0 ]
}

# has RUN LINE: whether the reader read the line.
has() { grep -qxF -- "$2" "$runs/$1.window"; }

# The dialog's text as the reader prints it, its link marked up.
page=https://developer.microsoft.com/microsoft-edge/webview2/
dialog_text="Could not find the WebView2 Runtime.\\n\\nMake sure it is installed or download it"
dialog_text+=" from <a href=\"$page\">$page</a>\\n\\nYou may have it installed on another user"
dialog_text+=" account, but it is not available for this one.\\n"

runtime_key='HKCU\Software\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'

size_of() { xwininfo -id "$1" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'; }

# The icon images that the X window carries, one a line: "WxH" and its pixels as RGBA in hex.
icons_of() {
  xprop -id "$1" -notype 32c _NET_WM_ICON |
    awk '{ sub(/^[^=]*= */, ""); gsub(/ /, ""); n = split($0, v, ",");
           for (i = 1; i + 1 <= n; i += 2 + v[i] * v[i + 1]) {
             line = v[i] "x" v[i + 1] " ";
             for (j = i + 2; j < i + 2 + v[i] * v[i + 1]; j++) {
               argb = v[j] + 0;
               line = line sprintf("%02x%02x%02x%02x", int(argb / 65536) % 256,
                                   int(argb / 256) % 256, argb % 256, int(argb / 16777216) % 256);
             }
             print line } }'
}
# The program's 32 x 32 window icon in that form.
window_icon="32x32 $(od -An -v -tx1 "$here/../../icons/32x32.rgba" | tr -d ' \n')"

echo "With a stand-in web view: the window, fixed at 800 x 1000, closed with status 0"
start window "$fake_web_view"
pid=$!
if id=$(find_window "Ambrook Plugins"); then
  [ "$(xdotool getactivewindow)" = "$id" ] || fail "the window did not take the focus"
  if read_window window "Ambrook Plugins"; then
    for line in "class AmbrookWindow" "owner none" "client 800x1000" "frame fixed" "maximize no"; do
      has window "$line" || fail "the window: no '$line' in $(cat "$runs/window.window")"
    done
  else
    fail "the reader found no window: $(cat "$runs/window.window")"
  fi
  [ "$(size_of "$id")" = 800x1000 ] || fail "size is $(size_of "$id"), not 800x1000"
  xprop -id "$id" >"$runs/window.xprop"
  grep -q "minimum size: 800 by 1000" "$runs/window.xprop" || fail "no minimum size hint"
  grep -q "maximum size: 800 by 1000" "$runs/window.xprop" || fail "no maximum size hint"
  grep -E "^_NET_WM_ALLOWED_ACTIONS.*_NET_WM_ACTION_(RESIZE|MAXIMIZE)" "$runs/window.xprop" &&
    fail "the window manager may resize it"
  icons=$(icons_of "$id")
  grep -qxF "$window_icon" <<<"$icons" ||
    fail "the window's icon is not the program's: $(cut -c1-40 <<<"$icons")"
  xdotool windowsize "$id" 1100 1050
  sleep 0.5
  [ "$(size_of "$id")" = 800x1000 ] || fail "resized to $(size_of "$id")"
  import -window root "$output/windows-window.png"
  xdotool windowactivate --sync "$id" key --clearmodifiers alt+F4
  wait_for_end $pid
  [ "$status" = 0 ] || fail "closing the window ended the program with status $status"
  [ -n "$(errors window)" ] && fail "standard error is not empty: $(errors window)"
else
  fail "no window 'Ambrook Plugins' appeared; standard error: $(errors window)"
  kill $pid
fi

echo "Without the WebView2 runtime: the dialog, closed with Esc, then status 101"
start no-runtime "$program"
pid=$!
if id=$(find_window Error); then
  xdotool search --onlyvisible --name "^Ambrook Plugins\$" >/dev/null 2>&1 &&
    fail "the program's window is shown behind the dialog"
  if read_window no-runtime Error; then
    for line in "owner none" "child Button OK" "child Static (icon)" "child SysLink $dialog_text"; do
      has no-runtime "$line" || fail "the dialog: no '$line' in $(cat "$runs/no-runtime.window")"
    done
    [ "$(grep -c '^child Button ' "$runs/no-runtime.window")" = 1 ] ||
      fail "the dialog has more than one button: $(cat "$runs/no-runtime.window")"
  else
    fail "the reader found no dialog: $(cat "$runs/no-runtime.window")"
  fi
  sleep 1  # let the dialog paint
  import -window root "$output/missing-runtime-dialog.png"
  xdotool windowactivate --sync "$id" key Escape
  wait_for_end $pid
  [ "$status" = 101 ] || fail "after Esc the program ended with status $status"
  fatal_report no-runtime "Failed to setup app: could not find the WebView2 runtime" ||
    fail "standard error: $(errors no-runtime)"
else
  fail "no dialog 'Error' appeared; standard error: $(errors no-runtime)"
  kill $pid
fi

echo "With the runtime: no dialog, no web view of this build, status 101"
"$wine" reg add "$runtime_key" /v pv /d 120.0.2210.91 /f >/dev/null 2>&1
start runtime "$program"
wait_for_end $!
[ "$status" = 101 ] || fail "with the runtime: status $status"
fatal_report runtime "Failed to setup app: this build holds no WebView2 web view" ||
  fail "with the runtime: standard error: $(errors runtime)"
"$wine" reg delete "$runtime_key" /f >/dev/null 2>&1

echo "A context that fails: its fixed line, status 101"
start failing-context "$failing_context"
wait_for_end $!
[ "$status" = 101 ] || fail "failing context: status $status"
grep -qx "The generated application context failed during its creation." \
  <<<"$(errors failing-context | tail -n 1)" ||
  fail "failing context: last line of standard error: $(errors failing-context | tail -n 1)"
grep -q "fatal error in thread 'create-generated-app-context'" <<<"$(errors failing-context)" ||
  fail "failing context: no fatal-error report of the start-up thread: $(errors failing-context)"

[ "$failures" = 0 ] && echo "PASS: the Windows program" || exit 1
