#!/usr/bin/env bash
# Builds the fuzz targets into build/sanitize (clang 19, libFuzzer, AddressSanitizer and UBSan) and
# runs each for SECONDS (default 300), one process per target, one target after the other.
#   scripts/fuzz.sh [SECONDS [TARGET...]]     targets: the names of fuzz/*.cpp, e.g. unpack_zip
# Inputs that reach new code are kept in build/fuzz/corpus/TARGET/ for the next run; a crash is
# written to build/fuzz/findings/TARGET-crash-..., and the run fails naming it. Rerun one with
# build/sanitize/fuzz_TARGET FILE.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
shift || true
known=(manifest_readers dctl_listing page_serving arguments text_decoding name_checks unpack_zip)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${known[@]}")
for target in "${targets[@]}"; do
  if ! printf '%s\n' "${known[@]}" | grep -qx -- "$target"; then
    echo "fuzz: there is no fuzz target $target; the targets are: ${known[*]}" >&2
    exit 2
  fi
done

bash scripts/build-sanitized.sh ambrook_fuzzers

mkdir -p build/fuzz/findings build/fuzz/logs
failed=()
for target in "${targets[@]}"; do
  seeds=fuzz/corpus/$target
  [ -d "$seeds" ] || seeds=build/sanitize/seeds/$target
  mkdir -p "build/fuzz/corpus/$target"
  log=build/fuzz/logs/$target.log
  if build/sanitize/fuzz_"$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="build/fuzz/findings/$target-" \
    "build/fuzz/corpus/$target" "$seeds" >"$log" 2>&1; then
    echo "fuzz $target: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" |
      grep -o '[0-9]*$') runs in ${seconds} s, no finding"
  else
    echo "fuzz $target: FAILED; the end of $log:"
    tail -n 40 "$log"
    failed+=("$target")
  fi
done
echo "fuzz: $((${#targets[@]} - ${#failed[@]})) passed, ${#failed[@]} failed"
[ ${#failed[@]} -eq 0 ]
