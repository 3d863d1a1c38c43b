#!/usr/bin/env bash
# qo-deal prints the worked board for seed 0 at the little level, and turns
# every malformed argument list away with one usage line and a failure.
set -u
tool=$1
expected=$2
failures=0

if ! diff -u "$expected" <("$tool" 0 0); then
  echo "FAIL: qo-deal 0 0 is not the worked board"
  failures=$((failures + 1))
fi
if [ "$("$tool" 4294967295 2 | wc -l)" -ne 69 ]; then
  echo "FAIL: the largest seed at the greatest level does not give 69 tiles"
  failures=$((failures + 1))
fi

bad=("" "0" "0 0 0" "-1 0" "4294967296 0" "99999999999999999999 0" "0 3" "0 -1" "x 0" "0 1x"
     "+1 0" "0x10 0" "1.5 0")
for args in "${bad[@]}"; do
  # shellcheck disable=SC2086
  out=$("$tool" $args 2>/tmp/qo-deal-err.$$)
  status=$?
  lines=$(wc -l </tmp/qo-deal-err.$$)
  if [ "$status" -eq 0 ] || [ -n "$out" ] || [ "$lines" -ne 1 ]; then
    echo "FAIL: qo-deal '$args': status $status, stdout '$out', $lines stderr lines"
    failures=$((failures + 1))
  fi
done
# An argument with a space inside is one malformed number too.
if "$tool" " 1" 0 >/dev/null 2>&1; then
  echo "FAIL: qo-deal ' 1' 0 was accepted"
  failures=$((failures + 1))
fi
rm -f /tmp/qo-deal-err.$$
total=$(( ${#bad[@]} + 3 ))
echo "$((total - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
