#!/usr/bin/env bash
# Installs every Debian and npm package that building, running and testing the program needs.
# Safe to run again: apt-get and npm skip what is already there. The Windows build's libraries are
# built by scripts/windows-libs.sh, which the test command runs.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  # build
  build-essential cmake ninja-build pkg-config git
  # libraries of the program
  libcurl4-openssl-dev libarchive-dev nlohmann-json3-dev libpcre2-dev libbrotli-dev
  libwebkit2gtk-4.1-dev libfmt-dev libbz2-dev libzstd-dev zlib1g-dev libssl-dev
  unicode-data libjs-text-encoding
  # tests
  libgtest-dev libgmock-dev googletest libcpp-httplib-dev openssl
  xvfb xauth xdotool x11-utils openbox imagemagick fonts-dejavu-core dbus-x11 at-spi2-core
  chromium util-linux iproute2 ca-certificates
  # fuzz targets (clang 19 reads GCC 12's std::expected; clang 14 cannot)
  clang-19 libclang-rt-19-dev
  # benchmark: the file server and the peers
  nginx libarchive-tools curl python3
  # Windows build and its tests; dpkg-dev unpacks the sources of its libraries
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev dpkg-dev wine64 wine
)

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)

missing=()
# Node.js may come from elsewhere on the machine; Debian's is installed only when none is there.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update
  "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

if [ -f tests/page/package.json ] && [ ! -d tests/page/node_modules/playwright-core ]; then
  (cd tests/page && npm ci --no-audit --no-fund)
fi
