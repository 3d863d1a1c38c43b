#!/usr/bin/env bash
# Builds the champions file reader's fuzz target (the fuzz preset: clang's
# libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer) in build/fuzz
# and runs it for QO_FUZZ_SECONDS (60) seconds from the committed corpus.
# New inputs go to build/fuzz/corpus; a crash leaves its input in build/fuzz/
# and fails.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/stages/lib.sh

out=build/fuzz
seconds=${QO_FUZZ_SECONDS:-60}
cmake --preset fuzz >/dev/null
nice -n 5 cmake --build --preset fuzz -j "$stage_jobs"  # (a build: below the tests beside it)
mkdir -p "$out/corpus"
"$out/fuzz/champions_reader_fuzz" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$out/" "$out/corpus" fuzz/corpus >"$out/fuzz.log" 2>&1 || {
  tail -n 40 "$out/fuzz.log"
  exit 1
}
# The figures: executions, coverage at the end, new inputs; no crash above.
grep -E '^#[0-9]+[[:space:]]+INITED' "$out/fuzz.log"
grep -E ' cov: ' "$out/fuzz.log" | tail -n 1
grep -E '^Done [0-9]+ runs|stat::(number_of_executed_units|new_units_added)' "$out/fuzz.log"
