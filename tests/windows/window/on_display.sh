#!/usr/bin/env bash
# Runs the Windows tests that need a display, on the virtual display that xvfb-run gives, with a
# window manager: on_display.sh WINE BUILD_FOLDER
# The Wine prefix and its settings come from the environment (scripts/windows-tests.sh).
set -uo pipefail
wine=$1 build=$2
openbox --sm-disable >/dev/null 2>&1 &
trap 'kill $(jobs -p) 2>/dev/null' EXIT
for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done

timeout 600 "$wine" "$build/ambrook-window-tests.exe" --gtest_color=no
