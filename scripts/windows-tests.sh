#!/usr/bin/env bash
# Builds the Windows tests with MinGW-w64 (the project's own CMake configuration, for Windows)
# and runs them under Wine in a fresh prefix.
#   scripts/windows-tests.sh [BUILD_FOLDER [SAMPLE_SERVER [FIXTURE_SERVER]]]
# BUILD_FOLDER defaults to build/windows. Given the Linux build's ambrook-sample-server, it
# also runs ambrook-invoke.exe end to end against it and install-windows-fixture-server (by
# default the one of that build): tests/e2e/install_windows_e2e.sh.
# Warnings are errors when CI=true or AMBROOK_WERROR=ON. Exits with 77 (skipped) only when
# MinGW-w64 or Wine is not installed; scripts/setup.sh installs both.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build/windows}") # absolute: the tests run from the prefix's C:
werror=${AMBROOK_WERROR:-OFF}
[ "${CI:-}" = true ] && werror=ON
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

for tool in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
for tool in "$wine" "$wineserver"; do
  [ -x "$tool" ] || { echo "skipped: $tool is not installed"; exit 77; }
done

# A build folder configured from another source folder is configured afresh.
fresh=()
if [ -f "$build/CMakeCache.txt" ] &&
  ! grep -qx "CMAKE_HOME_DIRECTORY:INTERNAL=$root" "$build/CMakeCache.txt"; then
  fresh=(--fresh)
fi
# The static libraries of the Windows build: built once, then taken from their cache.
libs=$(bash "$root/scripts/windows-libs.sh")
cmake "${fresh[@]}" -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DAMBROOK_WERROR="$werror" \
  -DAMBROOK_WINDOWS_LIBS="$libs"
cmake --build "$build"

work=$(mktemp -d "${TMPDIR:-/tmp}/ambrook-wine.XXXXXX")
prefix=$work/prefix
cleanup() {
  WINEPREFIX=$prefix timeout 30 "$wineserver" -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# No display but the virtual one of the window tests, and no Mono or Gecko installer is offered.
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

echo "Preparing the Wine prefix"
timeout 300 "$wine" wineboot -i
timeout 120 "$wineserver" -w
# No test may reach a port of the machine: COM, LPT, AUX and PRN write to sink files.
bash "$root/scripts/wine-port-sinks.sh" point "$wine"

# From the prefix's C:, so that a path that names no drive lands there and never on the host's
# file system (Wine's Z:).
(cd "$prefix/drive_c" && timeout 600 "$wine" "$build/ambrook-windows-tests.exe" --gtest_color=no)

echo "Running the window tests on a virtual display"
# The desktop of the run without a display ends with the prefix's server.
timeout 120 "$wineserver" -w
xvfb-run -a -s "-screen 0 1280x1100x24" "$root/tests/window/windows_display_tests.sh" "$wine" "$build"

timeout 120 "$wineserver" -w
bash "$root/scripts/wine-port-sinks.sh" check

if [ $# -lt 2 ]; then
  echo "Skipping the end-to-end run: no sample server given (the second argument)"
  exit 0
fi
echo "Running ambrook-invoke.exe end to end against the sample server"
status=0
sh "$root/tests/e2e/install_windows_e2e.sh" "$build/ambrook-invoke.exe" "$2" \
  "${3:-$(dirname "$2")/tests/install-windows-fixture-server}" || status=$?
# Where no private namespace can be made, the tests above still count.
[ "$status" -eq 77 ] && status=0
exit "$status"
