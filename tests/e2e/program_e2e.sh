#!/bin/sh
# The whole program end to end: on a virtual display, inside the sample
# server's private namespaces, the real program lists the sample versions, a
# version is chosen and installed with mouse and keyboard, and the page shows
# the installed version; with no program registered for web addresses, the
# update banner's Download opens the sample download page in a second window,
# which closes without ending the program. Screenshots of every step go to SCREENSHOT_FOLDER.
# Usage: program_e2e.sh PROGRAM AMBROOK_INVOKE SAMPLE_SERVER RUN_WITH_SAMPLE_SERVER
#        WITH_TEST_DISPLAY SCREENSHOT_FOLDER
# Exit 77: cannot run here.
set -eu

if [ "${1:-}" != --inside ]; then
  program=$(realpath "$1") invoke=$(realpath "$2") server=$(realpath "$3")
  run_with_sample=$(realpath "$4") with_test_display=$(realpath "$5") shots=$6
  if [ "$(id -u)" -ne 0 ] || ! unshare -mn true 2>/dev/null; then
    echo "SKIP: unshare -mn is not permitted here"
    exit 77
  fi
  mkdir -p "$shots"
  shots=$(realpath "$shots")
  rm -f "$shots"/*.png
  ofx=$("$invoke" --folders | sed -n 1p)
  # What the run must leave as it was, outside its namespaces.
  outside() {
    md5sum /etc/hosts /etc/ssl/certs/ca-certificates.crt
    ls -la "$(dirname "$ofx")" 2>&1 || true
  }
  before=$(outside)
  status=0
  xvfb-run -a -s "-screen 0 1280x1100x24" "$run_with_sample" "$server" "$with_test_display" \
    sh "$0" --inside "$program" "$invoke" "$shots" || status=$?
  if [ "$(outside)" != "$before" ]; then
    echo "FAIL: the run changed the system outside its namespaces"
    status=1
  fi
  exit "$status"
fi

program=$2 invoke=$3 shots=$4
ofx=$("$invoke" --folders | sed -n 1p)
bundle=$ofx/Vornix.ofx.bundle
# Places on the 800 x 1000 page, in window coordinates.
select_x=399 select_y=432
install_x=399 install_y=488
download_x=460 download_y=28 # in the update banner
status_line="500x30+150+535"
installed_value="210x30+450+325"
changelog_text="180x40+150+630" # left of where Refresh sits without a changelog
list_popup="400x20+150+510"
green="#30d158"
grey="#8e8e93"
blue="#64d2ff"
white="#f5f5f7" # the changelog's text and, near enough, the list's pop-up

. "$(dirname "$0")/../window/program_helpers.sh"

step="starting"
finish() {
  status=$?
  [ "$status" -ne 0 ] && [ "$failures" -eq 0 ] && fail "a command failed ($status) while $step"
  [ -n "${program_pid:-}" ] && kill "$program_pid" 2>/dev/null
  [ -n "${openbox_pid:-}" ] && kill "$openbox_pid" 2>/dev/null
  [ "$failures" -eq 0 ] && echo "the program end to end: all checks passed"
  [ "$failures" -eq 0 ]
}

# Takes a screenshot of the whole display: shot NAME.
shot() { import -window root "$shots/$1.png"; }

# The number of pixels within 10% of COLOUR in REGION (WxH+X+Y, window
# coordinates) of the screenshot NAME: pixels NAME REGION COLOUR.
pixels() {
  set -- "$1" "$(echo "$2" | awk -F'[x+]' -v x="$window_x" -v y="$window_y" \
    '{ printf "%dx%d+%d+%d", $1, $2, $3 + x, $4 + y }')" "$3"
  convert "$shots/$1.png" -crop "$2" +repage -alpha off -fuzz 10% -fill black +opaque "$3" \
    -fill white -opaque "$3" -format '%[fx:round(mean*w*h)]' info:
}

# Takes screenshots until REGION holds some COLOUR, for 15 s at most:
# wait_for NAME REGION COLOUR WHAT.
wait_for() {
  deadline=$(($(date +%s) + 15))
  while [ "$(date +%s)" -le "$deadline" ]; do
    shot "$1"
    [ "$(pixels "$1" "$2" "$3")" -gt 20 ] && return 0
    sleep 0.2
  done
  fail "$4"
  return 1
}

# A click at X Y in the window: click X Y.
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }

trap finish EXIT

# The display is reached through its socket in /tmp/.X11-unix; the abstract
# socket stays behind in the outer network namespace.
if ! xdpyinfo >/dev/null 2>&1; then
  fail "the display $DISPLAY cannot be reached from the network namespace"
  exit 1
fi
got=$("$invoke" get_installed_ofx_version)
case $got in
  '{"err":'*) ;;
  *) fail "before the install: $got" ;;
esac

start_window_manager
openbox_pid=$!

# No program is registered for web addresses, so the opener cannot open the download page.
mount -t tmpfs tmpfs /usr/share/applications
mkdir -p "$TMPDIR/data" "$TMPDIR/config"
XDG_DATA_HOME=$TMPDIR/data XDG_CONFIG_HOME=$TMPDIR/config "$program" &
program_pid=$!
window=$(find_window 'Ambrook Plugins') || true
if [ -z "$window" ]; then
  fail "no window 'Ambrook Plugins' appeared"
  exit 1
fi
window_x=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {print $NF}')
window_y=$(xwininfo -id "$window" | awk '/Absolute upper-left Y/ {print $NF}')

step="listing the versions"
# The list: "Found 3 version(s) for Win" in green; nothing installed, in grey.
wait_for 1-listed "$status_line" "$green" "the page shows no list of versions" || exit 1
wait_for 1-listed "$installed_value" "$grey" "the page does not show 'Not installed'"

step="choosing a version"
# Choose the second version in the list's pop-up with the keyboard.
click "$select_x" "$select_y"
wait_for 2-list-open "$list_popup" "$white" "clicking the version list opens no pop-up"
xdotool key Down
sleep 0.2
xdotool key Down
sleep 0.2
xdotool key Return
wait_for 3-chosen "$changelog_text" "$white" "choosing a version shows no changelog"

step="installing"
click "$install_x" "$install_y"
shot 4-installing
wait_for 5-installed "$installed_value" "$green" "the page does not show the installed version"
[ "$(pixels 5-installed "$status_line" "$blue")" -eq 0 ] || fail "the status line still shows the install running"
[ "$(pixels 5-installed "$status_line" "$green")" -gt 20 ] || fail "the status line shows no success"

step="checking the installed bundle"
# What the install left: the chosen bundle whole, and its version read back.
grep -q '<string>1.1.0</string>' "$bundle/Contents/Info.plist" ||
  fail "the installed Info.plist is not that of 1.1.0"
[ "$(wc -c <"$bundle/Contents/Win64/Vornix.ofx")" -eq 4096 ] || fail "the plug-in binary is not whole"
head -1 "$bundle/Contents/Win64/Vornix.ofx" | grep -qx "Vornix 1.1.0 Win sample binary" ||
  fail "the plug-in binary is not that of 1.1.0 for Windows"
[ ! -e "$TMPDIR/ambrook-ofx-install" ] || fail "the temporary install folder is left"
got=$("$invoke" get_installed_ofx_version)
[ "$got" = '{"ok":"v1.1.0"}' ] || fail "installed version: $got"

step="opening the download page"
# The opener fails, so the page opens the download page in a window of the web view.
click "$download_x" "$download_y"
opened=$(find_window Downloads) || true
if [ -z "$opened" ]; then
  shot 6-no-download-window
  fail "Download opens no window with the download page"
else
  sleep 0.5
  shot 6-download-window
  step="closing the download page"
  xdotool windowactivate --sync "$opened" key --clearmodifiers alt+F4
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name '^Downloads$' >/dev/null 2>&1 || break
    sleep 0.1
  done
  xdotool search --onlyvisible --name '^Downloads$' >/dev/null 2>&1 &&
    fail "the download page's window does not close"
  sleep 0.5
  if kill -0 "$program_pid" 2>/dev/null; then
    # The main window keeps its state.
    xdotool windowactivate --sync "$window"
    shot 7-after-download
    [ "$(pixels 7-after-download "$installed_value" "$green")" -gt 20 ] ||
      fail "after the download page the main window no longer shows the installed version"
    [ "$(pixels 7-after-download "$status_line" "$green")" -gt 20 ] ||
      fail "after the download page the main window no longer shows the install's success"
  else
    fail "closing the download page's window ended the program"
  fi
fi

step="closing the window"
# Closing the window ends the program.
xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4
for _ in $(seq 100); do
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$program_pid" 2>/dev/null; then
  fail "closing the window did not end the program"
else
  wait "$program_pid" || fail "the program ended with status $?"
  program_pid=
fi
