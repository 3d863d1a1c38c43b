#!/usr/bin/env bash
# The window-manager stage of the test command: the packaged game, started by
# its installed launcher, under openbox, xfwm4 and mutter (X11) in a private X
# server each, checked from outside as a player sees it:
#
#   - the window's title, class and fixed size hints;
#   - its placement: centred on a 1024 x 768 screen, and on a 400 x 300
#     screen (smaller than the window) its frame's top-left corner and its
#     menu bar on the screen;
#   - on the name entry after a finished game: a lone Alt tap enters the menu
#     and a second leaves it; after Alt+drag, Alt+click and
#     Alt+Tab away and back, typed characters reach the name box (the
#     gestures leave the menu inactive), and Enter stores the record;
#   - minimising and restoring shows the same pixels again;
#   - the frame's close button ends the game with exit code 0.
#
# Each screen has its own D-Bus session (dbus-run-session), so no D-Bus daemon
# outlives it. Needs the Debian package (tests/stages/package.sh builds it; it
# is built here when missing) and the release build (for qo-wm-probe; built
# here when missing or stale). Prints one line per check and a table of the
# results per manager; exits 1 when any check failed.
#
#   bash tests/stages/wm.sh [MANAGER...]   (default: openbox xfwm4 mutter)
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/stages/lib.sh

probe=$PWD/build/release/shell/sdl/qo-wm-probe

# ---- One screen, run inside its own D-Bus session ---------------------------
# wm.sh --screen MANAGER WIDTHxHEIGHT ROOT WORK RESULTS
if [ "${1:-}" = --screen ]; then
  wm=$2 size=$3 root=$4 work=$5 results=$6
  screen_width=${size%x*} screen_height=${size#*x}
  pids=()
  cleanup() {
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    wait 2>/dev/null || true
  }
  on_exit cleanup
  # check NAME ok|FAIL DETAIL: one result of this manager.
  check() {
    printf '%-4s %-8s %s%s\n' "$2" "$wm" "$1" "${3:+ ($3)}"
    printf '%s\t%s\t%s\n' "$wm" "$1" "$2" >>"$results"
  }
  verdict() { if "$@"; then echo ok; else echo FAIL; fi; }
  mkdir -p "$work/home" "$work/data"
  export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_CACHE_HOME=$work/home/cache
  start_xvfb "$size"
  pids+=("$xvfb_pid")
  export DISPLAY=$xvfb_display
  # The manager is up once it names its check window on the root. On a
  # starved machine a manager now and then fails to open the new display and
  # ends at once: it is started again, three times at most.
  for _ in 1 2 3; do
    case "$wm" in
      openbox) openbox --sm-disable >"$work/wm.log" 2>&1 & ;;
      xfwm4) xfwm4 --compositor=off --sm-client-disable >"$work/wm.log" 2>&1 & ;;
      mutter) mutter --x11 --replace --sm-disable >"$work/wm.log" 2>&1 & ;;
    esac
    wm_pid=$!
    pids+=("$wm_pid")
    for _ in $(seq 100); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
      kill -0 "$wm_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -0 "$wm_pid" 2>/dev/null && break
    grep -q 'Failed to open the display' "$work/wm.log" || break
  done
  if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    check "the manager starts" FAIL "$(tail -3 "$work/wm.log" | tr '\n' ' ')"
    exit 0
  fi
  full=false
  [ "$size" = 1024x768 ] && full=true
  # Another window to switch to with Alt+Tab.
  if $full; then
    xlogo -geometry 200x200+10+10 >/dev/null 2>&1 &
    pids+=($!)
    timeout 10 xdotool search --sync --onlyvisible --class xlogo >/dev/null || true
  fi

  (cd "$work" && XDG_DATA_HOME="$work/data" exec "$root/usr/games/qo") 2>"$work/game.log" &
  game=$!
  pids+=($game)
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Qo$' | head -1) || true
  if [ -z "$window" ]; then
    check "a window named Qo" FAIL "none appeared"
    exit 0
  fi
  # Window geometry: client position and size, the frame's extents.
  geometry() {
    local info
    info=$(xwininfo -id "$window")
    cx=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    cy=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    cw=$(sed -n 's/^ *Width: *//p' <<<"$info")
    ch=$(sed -n 's/^ *Height: *//p' <<<"$info")
    read -r fl fr ft fb < <(xprop -id "$window" _NET_FRAME_EXTENTS |
      sed -n 's/.*= *//p' | tr -d ',' || true)
    fl=${fl:-0} fr=${fr:-0} ft=${ft:-0} fb=${fb:-0}
  }
  # The manager sets the frame's extents once it has framed the window.
  for _ in $(seq 50); do
    xprop -id "$window" _NET_FRAME_EXTENTS | grep -q '=' && break
    sleep 0.1
  done
  sleep 0.3
  geometry
  frame="frame at $((cx - fl)),$((cy - ft)), client at $cx,$cy ${cw}x$ch, extents $fl,$fr,$ft,$fb"

  if ! $full; then
    # Smaller than the window: the title bar's corner and the menu bar on it.
    ok=false
    [ $((cx - fl)) -ge 0 ] && [ $((cy - ft)) -ge 0 ] && [ "$cx" -ge 0 ] && [ "$cy" -ge 0 ] &&
      [ "$cy" -lt "$screen_height" ] && [ "$cx" -lt "$screen_width" ] && ok=true
    check "placement on $size: the top-left corner and the menu bar on the screen" \
      "$(verdict $ok)" "$frame"
    xdotool windowfocus --sync "$window" key Escape 2>/dev/null || true
    await_exit "$game" 20
    check "Escape on $size exits 0" "$(verdict [ "$status" = 0 ])" "exit ${status:-none}"
    exit 0
  fi

  # ---- Who the window is ----
  name=$(xprop -id "$window" _NET_WM_NAME WM_NAME)
  check "title Qo" "$(verdict grep -q '^_NET_WM_NAME(UTF8_STRING) = "Qo"$' <<<"$name")" \
    "$(grep -c '= "Qo"$' <<<"$name") of 2 names"
  class=$(xprop -id "$window" WM_CLASS | sed 's/.*= //')
  check "class qo, as the desktop entry" "$(verdict [ "$class" = '"qo", "qo"' ])" "$class"
  hints=$(xprop -id "$window" WM_NORMAL_HINTS)
  fixed=false
  grep -q 'minimum size: 481 by 400' <<<"$hints" && grep -q 'maximum size: 481 by 400' <<<"$hints" &&
    fixed=true
  check "fixed size hints 481 x 400" "$(verdict $fixed)" \
    "$(grep -E 'minimum|maximum' <<<"$hints" | sed 's/.*specified //' | tr '\n' ';')"

  # ---- Centred on a screen it fits ----
  centre_x=$((cx - fl + (cw + fl + fr) / 2))
  ok=false
  [ $((cx - fl)) -ge 0 ] && [ $((cy - ft)) -ge 0 ] &&
    [ $((cx + cw + fr)) -le "$screen_width" ] && [ $((cy + ch + fb)) -le "$screen_height" ] &&
    [ $((centre_x - screen_width / 2)) -le 8 ] &&
    [ $((screen_width / 2 - centre_x)) -le 8 ] && ok=true
  check "placement on $size: centred, all on the screen" "$(verdict $ok)" "$frame"

  # ---- A finished game, on to the name entry ----
  shot() { xwd -id "$window" -silent >"$1" 2>/dev/null; }
  tiles=""
  for _ in $(seq 50); do
    if shot "$work/board.xwd" && tiles=$("$probe" tiles "$work/board.xwd"); then break; fi
    tiles=""
    sleep 0.2
  done
  if [ -z "$tiles" ]; then
    check "a medium board on screen" FAIL "not recognised"
    exit 0
  fi
  clicks=()
  while read -r x y; do clicks+=(mousemove --window "$window" "$x" "$y" click 1); done <<<"$tiles"
  xdotool "${clicks[@]}"
  # name_pixels: the name-text pixels in the name box now, or -1 with none.
  name_pixels() {
    local n
    shot "$work/name.xwd" && n=$("$probe" name "$work/name.xwd") && echo "$n" && return
    echo -1
  }
  # wait_name TEST: waits up to 2 s for the name box to pass TEST (on the count).
  wait_name() {
    local n
    for _ in $(seq 20); do
      n=$(name_pixels)
      if [ "$n" -ge 0 ] && (($1)); then return 0; fi
      sleep 0.1
    done
    return 1
  }
  if ! wait_name 'n == 0'; then
    check "the name entry after the game" FAIL "no empty name box"
    exit 0
  fi
  # bar_idle: the menu bar looks as it did on the first board (no entry
  # highlighted: the menu is inactive).
  bar_idle() {
    shot "$work/bar.xwd" && "$probe" bar "$work/board.xwd" "$work/bar.xwd" >/dev/null 2>&1
  }
  # type_after GESTURE: the menu bar stays inactive, a character typed now
  # reaches the name box, and Backspace takes it away. An active menu is left
  # with Escape afterwards, so that each gesture is judged on its own.
  type_after() {
    local idle=false typed=false erased=false ok=false
    bar_idle && idle=true
    xdotool key --delay 30 x
    wait_name 'n > 0' && typed=true
    xdotool key --delay 30 BackSpace
    wait_name 'n == 0' && erased=true
    $idle && $typed && $erased && ok=true
    check "$1, then typing reaches the name box" "$(verdict $ok)" \
      "menu inactive: $idle, typed: $typed, erased: $erased${2:+, $2}"
    for _ in 1 2 3; do
      bar_idle && break
      xdotool key Escape
      sleep 0.2
    done
  }
  # A lone Alt tap enters the menu, a second leaves it.
  entered=false left=false
  xdotool key --delay 60 alt
  for _ in $(seq 10); do
    bar_idle || {
      entered=true
      break
    }
    sleep 0.1
  done
  xdotool key --delay 60 alt
  for _ in $(seq 10); do
    bar_idle && {
      left=true
      break
    }
    sleep 0.1
  done
  ok=false
  $entered && $left && ok=true
  check "a lone Alt tap enters the menu, a second leaves it" "$(verdict $ok)" \
    "entered: $entered, left: $left"
  # Alt+drag from the middle of the client area (the manager moves the window).
  geometry
  before="$cx,$cy"
  steps=()
  for _ in 1 2 3 4 5 6; do steps+=(mousemove_relative --sync 8 6 sleep 0.03); done
  xdotool mousemove --window "$window" 240 200 sleep 0.1 keydown alt sleep 0.1 mousedown 1 \
    sleep 0.1 "${steps[@]}" mouseup 1 sleep 0.1 keyup alt
  sleep 0.3
  geometry
  moved=no
  [ "$cx,$cy" != "$before" ] && moved=yes
  type_after "Alt+drag" "window moved: $moved"
  if [ "$wm" != mutter ] && [ $moved = no ]; then
    check "Alt+drag moves the window" FAIL "the manager did not move it: no gesture made"
  fi
  # Alt+click in the client area (with the name empty, a click the game
  # sees does nothing).
  xdotool mousemove --window "$window" 240 200 sleep 0.1 keydown alt sleep 0.1 click 1 sleep 0.1 \
    keyup alt
  sleep 0.2
  type_after "Alt+click"
  # Alt+Tab to the other window and back.
  away=$(xdotool keydown alt sleep 0.1 key Tab sleep 0.3 keyup alt sleep 0.5 getactivewindow) ||
    away=""
  back=$(xdotool keydown alt sleep 0.1 key Tab sleep 0.3 keyup alt sleep 0.5 getactivewindow) ||
    back=""
  if [ -n "$away" ] && [ "$away" != "$window" ] && [ "$back" = "$window" ]; then
    type_after "Alt+Tab away and back"
  else
    check "Alt+Tab away and back, then typing reaches the name box" FAIL \
      "active window away: ${away:-none}, back: ${back:-none}, the game: $window"
  fi
  # A name, and Enter stores the record (Enter reaches the game, not a menu).
  xdotool key --delay 30 w m Return
  for _ in $(seq 30); do
    [ -s "$work/data/qo/Qo.ini" ] && break
    sleep 0.1
  done
  check "Enter after a name stores the record" "$(verdict [ -s "$work/data/qo/Qo.ini" ])"

  # ---- Minimise and restore: the same pixels (the champions view stands still) ----
  sleep 0.5
  shot "$work/before.xwd"
  minimised=false same=false
  if timeout 5 xdotool windowminimize --sync "$window" 2>/dev/null; then minimised=true; fi
  sleep 0.3
  timeout 5 xdotool windowactivate --sync "$window" 2>/dev/null || true
  for _ in $(seq 30); do
    if shot "$work/after.xwd" && "$probe" same "$work/before.xwd" "$work/after.xwd" \
      >"$work/same.txt" 2>/dev/null; then
      same=true
      break
    fi
    sleep 0.1
  done
  ok=false
  $minimised && $same && ok=true
  check "minimise and restore redraw the same pixels" "$(verdict $ok)" \
    "minimised: $minimised, $(cat "$work/same.txt" 2>/dev/null)"

  # ---- The close button: at the title bar's right end ----
  geometry
  close_x=$((cx + cw + fr - ft / 2 - 2))
  close_y=$((cy - ft / 2))
  xdotool mousemove "$close_x" "$close_y" sleep 0.2 click 1
  await_exit "$game" 20  # (seconds on a busy machine: the manager, then the game)
  check "the close button exits 0" "$(verdict [ "$status" = 0 ])" \
    "clicked $close_x,$close_y; exit ${status:-none}"
  exit 0
fi

# ---- The stage: every manager on both screens -------------------------------
managers=("$@")
[ ${#managers[@]} -gt 0 ] || managers=(openbox xfwm4 mutter)

scratch=$(mktemp -d)
remove_scratch() { rm -rf "$scratch"; }
on_exit remove_scratch
need_release_build  # for qo-wm-probe
deb=$(ls build/package/qo_*.deb 2>/dev/null | head -1) || true
if [ -z "$deb" ]; then
  CMAKE_BUILD_PARALLEL_LEVEL=${QO_JOBS:-$(nproc)} \
    cmake --workflow --preset package >"$scratch/build.log" 2>&1 || {
    cat "$scratch/build.log"
    exit 1
  }
  deb=$(ls build/package/qo_*.deb | head -1)
fi
root=$scratch/root
dpkg-deb -x "$deb" "$root"
results=$scratch/results
: >"$results"
missing=0
for wm in "${managers[@]}"; do
  command -v "$wm" >/dev/null || {
    echo "FAIL $wm: not installed (bash tools/setup.sh test installs it)"
    missing=$((missing + 1))
    continue
  }
  for size in 1024x768 400x300; do
    work=$scratch/$wm-$size
    mkdir -p "$work"
    # (the session daemon's complaint about its file limit is no finding)
    timeout 180 dbus-run-session -- bash "$0" --screen "$wm" "$size" "$root" "$work" "$results" \
      2> >(grep -v -e 'Failed to set fd limit' -e 'Xfconf lost on the message dbus' >&2) ||
      printf '%s\t%s\t%s\n' "$wm" "the screen $size ran to its end" FAIL >>"$results"
  done
done

# The table: one row per check, one column per manager.
echo
awk -F'\t' -v managers="${managers[*]}" '
  { if (!($2 in seen)) { seen[$2] = 1; order[++n] = $2 } r[$2, $1] = $3 }
  END {
    m = split(managers, wm, " ")
    printf "%-72s", "check"; for (i = 1; i <= m; i++) printf " %-8s", wm[i]; print ""
    for (k = 1; k <= n; k++) {
      printf "%-72s", order[k]
      for (i = 1; i <= m; i++) printf " %-8s", ((order[k], wm[i]) in r) ? r[order[k], wm[i]] : "-"
      print ""
    }
  }' "$results"
failed=$(awk -F'\t' '$3 != "ok"' "$results" | wc -l)
if [ "$failed" -gt 0 ] || [ "$missing" -gt 0 ]; then
  echo "window-manager checks: $((failed + missing)) failed"
  exit 1
fi
echo "window-manager checks: all passed"
