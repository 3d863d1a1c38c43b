#!/usr/bin/env bash
# The game answers --version and --help and turns unknown options away before
# it opens a window: run with no display, where a window would never come and
# the program would not end (the timeout then fails the test).
set -u
qo=$(readlink -f "$1")
version=$2
failures=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1

# run ARGS...: sets status, out and err.
run() {
  env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$qo" "$@" >"$scratch/out" 2>"$scratch/err"
  status=$?
  out=$(cat "$scratch/out")
  err=$(cat "$scratch/err")
}
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

run --version
[ "$status" -eq 0 ] && [ "$out" = "Qo $version" ] && [ -z "$err" ] ||
  fail "--version: status $status, stdout '$out', stderr '$err'"

run --help
[ "$status" -eq 0 ] && [ -z "$err" ] && grep -q '^usage: qo ' "$scratch/out" &&
  grep -q -- '--version' "$scratch/out" || fail "--help: status $status, stdout '$out', stderr '$err'"

for bad in --bogus -x extra --help=1; do
  run "$bad"
  [ "$status" -eq 2 ] && [ -z "$out" ] && grep -q '^usage: qo ' "$scratch/err" ||
    fail "$bad: status $status, stdout '$out', stderr '$err'"
done

# A 100 KB argument is quoted by its first 64 characters, then "…": the
# complaint stays one short line.
long="--$(head -c 102400 /dev/zero | tr '\0' 'x')"
run "$long"
first=$(head -n 1 "$scratch/err")
[ "$status" -eq 2 ] && [ "$first" = "qo: unknown option: --$(printf 'x%.0s' $(seq 62))…" ] &&
  [ "$(wc -c <"$scratch/err")" -lt 2000 ] ||
  fail "a 100 KB argument: status $status, $(wc -c <"$scratch/err") bytes on stderr"

# None of this touches the champions file.
[ -z "$(ls -A "$scratch" | grep -v '^out$\|^err$')" ] || fail "files left: $(ls -A "$scratch")"
exit $((failures > 0))
