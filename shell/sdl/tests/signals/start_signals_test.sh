#!/usr/bin/env bash
# SIGTERM, SIGINT and SIGHUP end the real game as Escape does at every moment
# of its start-up and its end, not only once its window is up: exit code 0,
# nothing on standard error, the champions file as it was and nothing else
# left in the folder it runs in. A preloaded library (signal_points.cpp)
# sends the signal from inside at each point the game's start-up passes
# through; then signals sent from outside at random moments of the first
# 30 ms after main's first line. Started with SIGHUP ignored
# (as nohup starts it), the game keeps it ignored.
# Usage: start_signals_test.sh QO SIGNAL_POINTS_LIBRARY
set -u
qo=$(readlink -f "$1")
points=$(readlink -f "$2")
failures=0
scratch=$(mktemp -d)
xvfb=""
trap '[ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null; rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.05; done
[ -s "$scratch/display" ] || {
  echo "FAIL: Xvfb named no display within 5 s"
  exit 1
}
export DISPLAY=":$(cat "$scratch/display")"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER QO_ZOOM
# No session bus to start: without one, SDL's D-Bus start forks a helper
# while the fonts' thread runs, and under the sanitizers on a loaded machine
# that helper has been seen to hang before its exec, the game waiting on it
# (a start-up hang of its own, not what this test is about).
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/qo-no-bus
# The preloaded library comes before the sanitizer's runtime in an asan
# build, and the X and D-Bus libraries keep allocations to the end.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0:detect_leaks=0"

table=$'[Medium]\n1=Kept 7\n'
# start NAME: a fresh folder holding a champions file, the game started in
# it (its pid in `game`); standard error to NAME.err.
start() {
  local dir=$scratch/$1
  mkdir -p "$dir"
  printf '%s' "$table" >"$dir/Qo.ini"
  (cd "$dir" && exec "$qo") 2>"$scratch/$1.err" &
  game=$!
}
# await NAME SECONDS: `code` is the game's exit code once it has ended within
# SECONDS; empty (and the game killed) when it has not.
await() {
  code=""
  for _ in $(seq $(($2 * 20))); do
    if ! kill -0 "$game" 2>/dev/null; then
      wait "$game" && code=0 || code=$?
      return
    fi
    sleep 0.05
  done
  kill -KILL "$game" 2>/dev/null
  wait "$game" 2>/dev/null
}
# ended NAME SECONDS: checks that the game ended within SECONDS as Escape
# ends it.
ended() {
  await "$1" "$2"
  judge "$1" "$2"
}
judge() {
  local name=$1 dir=$scratch/$1
  if [ -z "$code" ]; then
    fail "$name: still running after $2 s, past $(tr '\n' ' ' <"$scratch/$name.points" 2>/dev/null)"
    return
  fi
  [ "$code" -eq 0 ] || fail "$name: ended with $code, not 0"
  [ ! -s "$scratch/$name.err" ] || fail "$name: said $(cat "$scratch/$name.err")"
  [ "$(cat "$dir/Qo.ini")" = "$(printf '%s' "$table")" ] || fail "$name: Qo.ini changed"
  [ "$(ls -A "$dir")" = Qo.ini ] || fail "$name: left $(ls -A "$dir" | tr '\n' ' ')"
}

# Sent from inside, at each point (the signal's number as kill -l gives it).
# An end point needs the game to end first: the signal at the first event
# ends it, a second one arrives on its way out.
for signal in TERM INT HUP; do
  number=$(kill -l "$signal")
  for at in pthread_sigmask+ getenv:QO_ZOOM pthread_create FcInit SDL_SetHint SDL_InitSubSystem \
    SDL_InitSubSystem+ SDL_CreateWindow SDL_ShowWindow SDL_ShowWindow+ SDL_PollEvent \
    SDL_PollEvent,SDL_DestroyWindow+ SDL_PollEvent,SDL_Quit SDL_PollEvent,SDL_Quit+; do
    name="$signal-at-${at//[,:+]/_}"
    QO_SIGNAL_AT=$at QO_SIGNAL=$number QO_SIGNAL_LOG=$scratch/$name.points LD_PRELOAD=$points \
      start "$name"
    ended "$name" 30
    # The point was reached: the signal was sent there.
    for point in ${at//,/ }; do
      grep -qxF "$point" "$scratch/$name.points" 2>/dev/null || fail "$name: $point never reached"
    done
  done
  echo "SIG$signal at each point of the start-up and the end: ended as Escape"
done

# Sent from outside at random moments: 0 to 30 ms after main's first line
# (the signals held: the point pthread_sigmask+ reached; before it there is
# only the shell's exec and the dynamic loader, which no program can guard).
# Where each came is read from the points the game had reached just before
# the send.
before_video=0
before_event=0
runs=40
for run in $(seq "$runs"); do
  signal=$(shuf -n1 -e TERM INT HUP)
  name="random-$run"
  log=$scratch/$name.points
  QO_SIGNAL_LOG=$log LD_PRELOAD=$points start "$name"
  for _ in $(seq 3000); do
    [ -s "$log" ] && [[ "$(<"$log")" == *pthread_sigmask+* ]] && break
    sleep 0.01
  done
  sleep "$(printf '0.%03d' $((RANDOM % 30)))"
  reached=$(cat "$log" 2>/dev/null)
  kill -"$signal" "$game" 2>/dev/null
  ended "$name" 30
  grep -qxF SDL_InitSubSystem <<<"$reached" || before_video=$((before_video + 1))
  grep -qxF SDL_PollEvent <<<"$reached" || before_event=$((before_event + 1))
done
echo "$runs signals sent from outside at random moments: $before_video before SDL's video began" \
  "to start, $before_event before the first event"

# Started with SIGHUP ignored (as nohup starts it): a SIGHUP once the window
# is up leaves the game running, and SIGTERM then ends it.
name=hup-ignored
dir=$scratch/$name
log=$scratch/$name.points
mkdir -p "$dir"
printf '%s' "$table" >"$dir/Qo.ini"
(cd "$dir" && trap '' HUP && QO_SIGNAL_AT=SDL_PollEvent QO_SIGNAL=$(kill -l HUP) \
  QO_SIGNAL_LOG=$log LD_PRELOAD=$points exec "$qo") 2>"$scratch/$name.err" &
game=$!
for _ in $(seq 600); do grep -qxF SDL_PollEvent "$log" 2>/dev/null && break; sleep 0.05; done
grep -qxF SDL_PollEvent "$log" 2>/dev/null || fail "$name: the window's first event never came"
sleep 0.5
kill -0 "$game" 2>/dev/null || fail "$name: SIGHUP ended the game, which was started with it ignored"
kill -TERM "$game" 2>/dev/null
ended "$name" 30
echo "started with SIGHUP ignored: SIGHUP left the game running, SIGTERM ended it as Escape"

if [ "$failures" -gt 0 ]; then exit 1; fi
echo "start signals: all cases passed"
