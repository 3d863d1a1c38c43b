#!/usr/bin/env bash
# The player's set-up installs nothing of the web, test or Windows lists, and each
# list names every package once.
set -u
setup=$1
failures=0
play=$(bash "$setup" list play) || exit 1
for other in web test windows; do
  list=$(bash "$setup" list "$other") || exit 1
  shared=$(comm -12 <(sort <<<"$play") <(sort <<<"$list"))
  if [ -n "$shared" ]; then
    echo "FAIL: the play list holds packages of the $other list:" $shared
    failures=$((failures + 1))
  fi
done
all=$(for l in play web test windows; do bash "$setup" list "$l"; done)
twice=$(sort <<<"$all" | uniq -d)
if [ -n "$twice" ]; then
  echo "FAIL: packages listed twice:" $twice
  failures=$((failures + 1))
fi
if bash "$setup" list nonsense >/dev/null 2>&1 || bash "$setup" nonsense >/dev/null 2>&1; then
  echo "FAIL: an unknown list or purpose is accepted"
  failures=$((failures + 1))
fi
exit $((failures > 0))
