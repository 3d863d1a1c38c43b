#!/usr/bin/env bash
# tests/mutate/mutate on a tiny project of its own: each kind of outcome (caught,
# survived, did not build, timeout, equivalent, stale) from a list, the
# checkout left untouched, and operator sweeps that skip comments and
# strings and give the same sample for the same seed.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../stages/lib.sh"  # fail, finish, on_exit
mutate=$(cd "$(dirname "$0")" && pwd)/mutate
scratch=$(mktemp -d)
repo=$scratch/repo
cleanup() {
  git -C "$repo" worktree prune 2>/dev/null || true
  rm -rf "$scratch"
}
on_exit cleanup

mkdir -p "$repo/src" "$repo/tests/mutants"
cd "$repo"
cat >CMakePresets.json <<'EOF'
{ "version": 6,
  "configurePresets": [ { "name": "release", "generator": "Ninja",
                          "binaryDir": "${sourceDir}/build/release" } ] }
EOF
cat >CMakeLists.txt <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(Fixture CXX)
enable_testing()
add_executable(check src/logic.cpp src/check.cpp)
add_test(NAME fixture.Sum COMMAND check sum)
add_test(NAME fixture.Count COMMAND check count)
add_executable(unrelated src/unrelated.cpp)
add_test(NAME other.Unrelated COMMAND unrelated)
EOF
# A slow test that notes each of its runs: a mutant caught by a fast test
# must not wait for it.
echo "add_test(NAME fixture.Slow COMMAND check slow $scratch/slow-runs)" >>CMakeLists.txt
cat >src/logic.cpp <<'EOF'
// "a < b" in a comment, and in a string below, is no operator.
const char* Label() { return "a < b"; }
int Sum(int a, int b) { return a + b; }
bool Less(int a, int b) { return a < b; }
void Note(int) {}
int Count(int n) {
  int k = 0;
  while (k < n) k += 1;
  Note(k);
  return k;
}
EOF
cat >src/check.cpp <<'EOF'
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>
int Sum(int a, int b);
bool Less(int a, int b);
int Count(int n);
int main(int, char** argv) {
  if (std::strcmp(argv[1], "slow") == 0) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::ofstream(argv[2], std::ios::app) << "ran\n";
    return 0;
  }
  if (std::strcmp(argv[1], "sum") == 0) return Sum(2, 3) == 5 && Less(1, 2) ? 0 : 1;
  // Holds the second test slot a while, so that a failing sum stops the run
  // before the slot is free for the slow test, however busy the machine.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  return Count(3) == 3 ? 0 : 1;
}
EOF
echo 'int main() { return 0; }' >src/unrelated.cpp
# Read by the operator sweeps below only, never built.
cat >src/span.h <<'EOF'
struct Span {
  int first = 0;
  int last = 0;
  const char* label;
};
EOF
cat >src/ops.cpp <<'EOF'
#include "span.h"
// "Read | Write" and "a && b" in a comment are no code.
constexpr int Read = 1, Write = 2, Sync = 4;
int Mode() { return Read | Write | Sync; }
bool Both(bool a, bool b) { return a && b; }
bool Any(bool a, bool b, bool c) { return a || b || c; }
bool Ready() { return true; }
bool Done() { return false; }
int Width(const Span& s) { return s.last - s.first; }
int At(const int* v, int i) { return v[i]; }
unsigned long Count(const std::string& s) { return s.size(); }
const char* Name() { return "saved to folder"; }
int Diff(int a, int b) { return Sub(a, b); }
void Reset(int& n) {
  n = 0;
}
EOF
cat >tests/mutants/fixture.mutants <<'EOF'
tests = check
timeout = 8

[sum]
file = src/logic.cpp
find = return a + b;
replace = return a - b;

[less]
file = src/logic.cpp
find = return a < b;
replace = return a <= b;
breaks = equal numbers count as less

[typo]
file = src/logic.cpp
find = return a + b;
replace = return a +;

[loop]
file = src/logic.cpp
find = k += 1;
replace = k += 0;

[same]
file = src/logic.cpp
find = int k = 0;
replace = int k = 0 * 1;
equivalent = the same value

[gone]
file = src/logic.cpp
line = 3
find = return a * b;
replace = return a / b;
EOF
git init -q
git add -A
git -c user.name=t -c user.email=t@t commit -qm fixture

"$mutate" run tests/mutants/fixture.mutants --jobs 2 --build-jobs 2 --test-jobs 2 \
  --scratch "$scratch/work" >"$scratch/log" 2>&1 || {
  cat "$scratch/log"
  fail "mutate run ended with an error"
}
result=tests/mutants/fixture.result
for expected in "caught sum fixture.Sum" "survived less" "no-build typo" "timeout loop" \
  "equivalent same" "stale gone"; do
  read -r status id test <<<"$expected"
  line=$(awk -F'\t' -v id="$id" '$2 == id' "$result")
  [ "$(cut -f1 <<<"$line")" = "$status" ] || fail "[$id] is '$(cut -f1 <<<"$line")', not $status"
  if [ -n "${test:-}" ]; then
    [ "$(cut -f5 <<<"$line")" = "$test" ] || fail "[$id] names '$(cut -f5 <<<"$line")'"
  fi
done
grep -q "other.Unrelated" "$scratch/log" && fail "a test that cannot see the code was run"
[ -z "$(git status --porcelain --untracked-files=no)" ] || fail "the checkout was changed"
[ "$(git worktree list | wc -l)" -eq 3 ] || fail "not one worktree per worker"

# A caught mutant's run starts with the fastest tests: the slow one runs
# for the unmutated baseline only, not before the fast test that fails (two
# test slots: ctest orders by cost only when it runs tests in parallel).
cat >tests/mutants/order.mutants <<'EOF'
tests = check

[sum]
file = src/logic.cpp
find = return a + b;
replace = return a - b;
EOF
rm -f "$scratch/slow-runs"
"$mutate" run tests/mutants/order.mutants --jobs 1 --build-jobs 2 --test-jobs 2 \
  --scratch "$scratch/work" >>"$scratch/log" 2>&1 || fail "mutate run of order.mutants failed"
grep -q "^caught	sum	" tests/mutants/order.result || fail "[sum] not caught in order.mutants"
[ "$(wc -l <"$scratch/slow-runs")" -eq 1 ] ||
  fail "the slow test ran $(wc -l <"$scratch/slow-runs") times, not once (the baseline's)"

# Operator sweeps: code only, stable for a seed, cut to the limit.
"$mutate" generate src/logic.cpp --ops cmp >"$scratch/cmp"
[ "$(grep -c '^\[' "$scratch/cmp")" -eq 2 ] ||
  fail "cmp sites: $(grep '^find' "$scratch/cmp" | tr '\n' '|')"
grep -q 'replace = bool Less(int a, int b) { return a <= b; }' "$scratch/cmp" || fail "no a < b flip"
"$mutate" generate src --limit 4 --seed 7 >"$scratch/a"
"$mutate" generate src --limit 4 --seed 7 >"$scratch/b"
cmp -s "$scratch/a" "$scratch/b" || fail "two sweeps with one seed differ"
[ "$(grep -c '^\[' "$scratch/a")" -eq 4 ] || fail "--limit 4 gave $(grep -c '^\[' "$scratch/a")"
"$mutate" generate src/logic.cpp --ops call,branch,const >"$scratch/ops"
grep -q 'replace = while (!(k < n)) k += 1;' "$scratch/ops" || fail "no loop condition inverted"
[ "$(grep -c 'replace = if (false) ' "$scratch/ops")" -eq 1 ] || fail "not the one call removed"

# The operators that plant the faults people make: each gives exactly the
# mutants listed, and touches no comment, include or other line.
while IFS='@' read -r op expected; do
  "$mutate" generate src/ops.cpp --ops "$op" >"$scratch/op" || fail "generate --ops $op failed"
  got=$(sed -n 's/^replace = //p' "$scratch/op" | sort | tr '\n' '@')
  want=$(tr '@' '\n' <<<"$expected" | sort | tr '\n' '@')
  [ "$got" = "$want" ] || fail "--ops $op gave: $got"
done <<'EOF'
flag@int Mode() { return Write | Sync; }@int Mode() { return Read | Sync; }@int Mode() { return Read | Write; }
string@const char* Name() { return "saved to xyzzy"; }@const char* Name() { return "saved t"; }
swap@int Diff(int a, int b) { return Sub(b, a); }
stmt@if (false) n = 0;
logic@bool Both(bool a, bool b) { return a || b; }@bool Any(bool a, bool b, bool c) { return (a && b) || c; }@bool Any(bool a, bool b, bool c) { return a || (b && c); }
bool@bool Ready() { return false; }@bool Done() { return true; }
default@int Mode() { return {}; }@bool Both(bool a, bool b) { return {}; }@bool Any(bool a, bool b, bool c) { return {}; }@bool Ready() { return {}; }@int Width(const Span& s) { return {}; }@int At(const int* v, int i) { return {}; }@unsigned long Count(const std::string& s) { return {}; }@const char* Name() { return {}; }@int Diff(int a, int b) { return {}; }
index@int At(const int* v, int i) { return v[i + 1]; }@unsigned long Count(const std::string& s) { return (s.size() - 1); }
field@int Width(const Span& s) { return s.first - s.first; }@int Width(const Span& s) { return s.last - s.last; }
EOF

if [ "$failures" -gt 0 ]; then
  cat "$scratch/log"
  exit 1
fi
echo "mutate self-test: all passed"
