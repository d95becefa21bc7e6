#!/usr/bin/env bash
# The Windows tests that need a display, on the virtual display that xvfb-run gives, with a
# window manager: windows_display_tests.sh WINE BUILD_FOLDER
# The Wine prefix and its settings come from the environment (scripts/windows-tests.sh).
set -uo pipefail
wine=$1 build=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/program_helpers.sh"
trap 'kill $(jobs -p) 2>/dev/null' EXIT
start_window_manager

status=0
timeout 600 "$wine" "$build/ambrook-window-tests.exe" --gtest_color=no || status=1
if [ -f "$build/ambrook.exe" ]; then
  "$here/windows_executable_test.sh" x86_64-w64-mingw32-objdump "$build/ambrook.exe" \
    "$build/ambrook-windows-tests.exe" || status=1
  # Its output beside the screenshots, in build/windows/tests.
  timeout 600 "$here/program_windows_test.sh" "$wine" "$build/ambrook.exe" \
    "$build/tests/ambrook-fake-web-view.exe" "$build/tests/ambrook-context-that-fails.exe" \
    "$build/tests/ambrook-read-window.exe" "$build/tests" 2>&1 |
    tee "$build/tests/program-windows.log"
  [ "${PIPESTATUS[0]}" = 0 ] || status=1
else
  echo "skipped: ambrook.exe is not in this build (the Windows build lacks its libraries)"
fi
exit $status
