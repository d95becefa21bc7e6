#!/usr/bin/env bash
# Starts the program built in BUILD (default build/). Where the maker's file server cannot be
# reached, the program runs against the bundled sample file server, in private namespaces that
# only the program sees (this needs root). Without a session bus the program gets one of its own,
# and without a display a virtual one; both, and every process the run starts, end with the
# window.
# Usage: start-built.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

file_server=https://files.ambrook.com
program=()

# True when a display that is there now can be reached from a network namespace of its own:
# a Wayland socket or the X socket path can, an X display over TCP or only an abstract socket
# cannot.
display_reachable_apart() {
  [ -n "${WAYLAND_DISPLAY:-}" ] && return 0
  [ -z "${DISPLAY:-}" ] && return 0 # the virtual display below listens on its socket path
  unshare -n xdpyinfo >/dev/null 2>&1
}

# One bounded request; no retries.
if curl -sS --max-time 5 -o /dev/null "$file_server/OFX/Vornix/OFX-versions.json" 2>/dev/null; then
  :
elif [ "$(id -u)" -ne 0 ] || ! unshare -mnpf true 2>/dev/null; then
  echo "start: $file_server cannot be reached, and running against the sample file server needs" \
    "root and unshare (run sudo scripts/start.sh for that); starting the program plainly." >&2
elif ! display_reachable_apart; then
  echo "start: $file_server cannot be reached, and the display $DISPLAY cannot be reached from" \
    "the sample server's namespace; starting the program plainly." >&2
else
  echo "start: $file_server cannot be reached; starting the program against the bundled sample" \
    "file server (in a private namespace, with a tmpfs as $("$build"/ambrook-invoke --folders |
      head -n 1))." >&2
  program=(sample/run-with-sample-server.sh "$build"/ambrook-sample-server)
  # A session bus on an abstract socket stays behind in the outer network namespace.
  case ${DBUS_SESSION_BUS_ADDRESS:-} in
    *abstract=*) unset DBUS_SESSION_BUS_ADDRESS ;;
  esac
fi

# Without a session bus, one of the run's own (else the desktop's libraries start one that
# outlives the window). It starts no services: an accessibility bus started from it would publish
# its address on the display; the program joins one that the display already publishes.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  program+=(dbus-run-session --config-file="$PWD/scripts/session-bus.conf" --)
fi
program+=("$build"/ambrook)

# Without a display the window opens on a virtual one, which nobody sees.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  notice='echo "start: no display is set, so the window is on the virtual display $DISPLAY'
  notice+=' (Xvfb; its key: XAUTHORITY=$XAUTHORITY), where it cannot be seen; end the run with'
  notice+=' Ctrl+C." >&2; exec "$@"'
  exec xvfb-run -a -s "-screen 0 1280x1100x24" sh -c "$notice" sh "${program[@]}"
fi
exec "${program[@]}"
