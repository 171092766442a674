#!/usr/bin/env bash
# Each libFuzzer target for SECONDS, up to PARALLEL of them at once (one core each). New inputs
# go to BUILD/corpus/<target>, a finding to BUILD/findings/<target>/ and fails the run; the log of
# each target is BUILD/<target>.log.
#   scripts/fuzz.sh BUILD SECONDS PARALLEL target...
set -euo pipefail
build=$1 seconds=$2 parallel=$3
shift 3
here=$(cd "$(dirname "$0")/.." && pwd)

one() { # target
  local t=$1 extra=()
  mkdir -p "$build/corpus/$t" "$build/findings/$t"
  [ -d "$here/fuzz/regressions/$t" ] && extra=("$here/fuzz/regressions/$t")
  # A small quarantine: with the default 256 MB, the first inputs that rebuild a long receive
  # chain byte by byte spend seconds faulting in fresh memory and can pass the 10 s timeout.
  if ! QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=quarantine_size_mb=16 "$build/fuzz/fuzz_$t" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 -print_final_stats=1 \
      -artifact_prefix="$build/findings/$t/" \
      "$build/corpus/$t" "$here/fuzz/corpus/$t" "${extra[@]}" >"$build/$t.log" 2>&1; then
    tail -n 60 "$build/$t.log"
    echo "fuzz: $t FAILED"
    return 1
  fi
  echo "fuzz: $t for $seconds s:" $(grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)' "$build/$t.log")
}

# A target that fails leaves its mark; the run fails when all have ended.
failed="$build/fuzz-failed"
rm -f "$failed"
for t in "$@"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  { one "$t" || echo "$t" >>"$failed"; } &
done
wait
[ ! -s "$failed" ]
