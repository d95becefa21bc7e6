#!/usr/bin/env bash
# Configures build/sanitize (clang 19 with AddressSanitizer, UBSan and libFuzzer's coverage) and
# builds the targets given: ambrook_unit_tests (the tests without a display) and ambrook_fuzzers
# (the fuzz targets and their seeds). The unit tests and the fuzz targets share its libraries.
# With --thread first it configures build/tsan with ThreadSanitizer instead and builds the targets
# given there. Warnings are errors when CI=true.
set -euo pipefail
cd "$(dirname "$0")/.."
flags="-O1 -gline-tables-only"
werror=OFF
[ "${CI:-}" = true ] && werror=ON
if [ "${1:-}" = --thread ]; then
  shift
  cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE= -DCMAKE_C_COMPILER=clang-19 \
    -DCMAKE_CXX_COMPILER=clang++-19 -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DAMBROOK_TSAN=ON -DAMBROOK_WERROR="$werror" >/dev/null
  cmake --build build/tsan --target "$@"
  exit
fi
cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE= -DCMAKE_C_COMPILER=clang-19 \
  -DCMAKE_CXX_COMPILER=clang++-19 -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DAMBROOK_FUZZ=ON -DAMBROOK_WERROR="$werror" >/dev/null
cmake --build build/sanitize --target "$@"
