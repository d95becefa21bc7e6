# Helpers of the program tests, sourced by them. find_window and wait_for_end wait up to
# wait_tenths tenths of a second (default 100); failures counts the calls of fail.
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Polls for a visible window with the title; prints its id.
find_window() {
  for _ in $(seq "${wait_tenths:-100}"); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# Waits for the process to end and sets status to its exit status ("timeout" when it was killed).
wait_for_end() {
  for _ in $(seq "${wait_tenths:-100}"); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$1" 2>/dev/null; then
    kill -9 "$1"
    status=timeout
  else
    wait "$1"
    status=$?
  fi
}

# Starts openbox in the background and waits until it manages the display.
start_window_manager() {
  openbox --sm-disable >/dev/null 2>&1 &
  for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
}
