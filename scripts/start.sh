#!/usr/bin/env bash
# Installs what is needed, builds, and starts the program. Where the maker's file server cannot
# be reached, the program runs against the bundled sample file server, in private namespaces
# that only the program sees (this needs root).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh

file_server=https://files.ambrook.com
program=(build/ambrook)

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
elif [ "$(id -u)" -ne 0 ] || ! unshare -mn true 2>/dev/null; then
  echo "start: $file_server cannot be reached, and running against the sample file server needs" \
    "root and unshare; starting the program plainly." >&2
elif ! display_reachable_apart; then
  echo "start: $file_server cannot be reached, and the display $DISPLAY cannot be reached from" \
    "the sample server's namespace; starting the program plainly." >&2
else
  echo "start: $file_server cannot be reached; starting the program against the bundled sample" \
    "file server (in a private namespace, with a tmpfs as $(build/ambrook-invoke --folders | head -n 1))." >&2
  program=(sample/run-with-sample-server.sh build/ambrook-sample-server)
  # A session bus on an abstract socket stays behind in the outer network namespace.
  case ${DBUS_SESSION_BUS_ADDRESS:-} in
    *abstract=*) program+=(dbus-run-session --) ;;
  esac
  program+=(build/ambrook)
fi

# Without a display the window opens on a virtual one.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1100x24" "${program[@]}"
fi
exec "${program[@]}"
