#!/usr/bin/env bash
# Installs what is needed, builds the program and the Windows build's libraries, and runs every
# test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
bash scripts/windows-libs.sh >/dev/null
ctest --test-dir build --output-on-failure -j "$(nproc)"

# Again with AddressSanitizer and UBSan: the tests but those of the window, the page in Chromium,
# the program's end-to-end runs, the Windows build and the benchmark; then each fuzz target briefly.
bash scripts/build-sanitized.sh ambrook_unit_tests
UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build/sanitize --output-on-failure -j "$(nproc)" \
  -E '^(window\..*|page_tests|program_e2e|start_e2e|windows_tests|bench_quick)$'
# ThreadSanitizer on the tests of what runs on several threads: the unpacking and the copy (in the
# install tests) and the command pool.
bash scripts/build-sanitized.sh --thread install_tests task_pool_tests
for tests in install_tests task_pool_tests; do
  TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/tests/tsan.supp" "build/tsan/tests/$tests"
done
bash scripts/fuzz.sh 20
