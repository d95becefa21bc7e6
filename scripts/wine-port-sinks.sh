#!/usr/bin/env bash
# Points a Wine prefix's ports at empty sink files, so that nothing run in it can reach a
# serial or parallel port of the machine (a fresh prefix maps COM1 to the host's first serial
# device), and checks afterwards that nothing was written to them.
#   scripts/wine-port-sinks.sh point WINE   (after wineboot; WINEPREFIX from the environment)
#   scripts/wine-port-sinks.sh check        (fails when a sink holds a byte or lost its link)
set -euo pipefail
prefix=${WINEPREFIX:?WINEPREFIX is not set}
sinks=$prefix/port-sinks
devices=(com1 com2 com3 com4 com5 com6 com7 com8 com9 lpt1 lpt2 lpt3 lpt4 lpt5 lpt6 lpt7 lpt8
  lpt9 aux prn)

point() {
  local wine=$1 device
  mkdir -p "$sinks"
  for device in "${devices[@]}"; do
    : >"$sinks/$device"
    # The ports Wine's mount manager makes links for when the prefix's server starts.
    case $device in
      com* | lpt*)
        "$wine" reg add 'HKLM\Software\Wine\Ports' /v "${device^^}" /d "$sinks/$device" /f \
          >/dev/null
        ;;
    esac
  done
  "${wine%/*}/wineserver" -w
  # The links themselves, for the server that starts next and whatever it made already.
  for device in "${devices[@]}"; do
    ln -sfn "$sinks/$device" "$prefix/dosdevices/$device"
  done
}

check() {
  local device status=0
  for device in "${devices[@]}"; do
    if [ "$(readlink "$prefix/dosdevices/$device")" != "$sinks/$device" ]; then
      echo "port sinks: $device no longer points at its sink" >&2
      status=1
    fi
    if [ -s "$sinks/$device" ]; then
      echo "port sinks: something was written to $device" >&2
      status=1
    fi
  done
  [ "$status" -eq 0 ] && echo "port sinks: every port still points at its empty sink"
  return "$status"
}

case ${1:-} in
  point) point "${2:?usage: $0 point WINE}" ;;
  check) check ;;
  *) echo "usage: $0 point WINE | check" >&2; exit 2 ;;
esac
