#!/usr/bin/env bash
# The installed `qo` command, the launcher, under the environments players
# start it in: it runs the game in the data folder (made with its parents),
# $XDG_DATA_HOME/qo when that is an absolute path and ~/.local/share/qo
# otherwise, passes the arguments and the exit code through, finds the game
# when started through a link; when no folder can be had it says so in one
# line and runs the game where it was started; --help and --version make no
# folder. The game is a stand-in that writes down where and how it was run.
# Usage: launcher_test.sh LAUNCHER (as configured into the build)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../stages/lib.sh"  # fail, finish, on_exit
launcher=$1
scratch=$(mktemp -d)
remove_scratch() { rm -rf "$scratch"; }
on_exit remove_scratch

# The game's place relative to the launcher, as the build configured it.
program=$(sed -n 's|.*"$here/\([^"]*\)".*|\1|p' "$launcher" | head -1)
[ -n "$program" ] || {
  echo "FAIL: no exec line in $launcher"
  exit 1
}
# Installed under a folder with a space in its name.
prefix="$scratch/game folder/prefix"
mkdir -p "$prefix/bin" "$(dirname "$prefix/bin/$program")"
cp "$launcher" "$prefix/bin/qo"
chmod +x "$prefix/bin/qo"
cat >"$prefix/bin/$program" <<'STANDIN'
#!/bin/sh
{ pwd; for a in "$@"; do printf '[%s]\n' "$a"; done; } >"$QO_TEST_RECORD"
[ -z "${QO_TEST_SIGNALS:-}" ] || grep -E '^Sig(Ign|Cgt):' /proc/$$/status >"$QO_TEST_SIGNALS"
exit "${QO_TEST_STATUS:-0}"
STANDIN
chmod +x "$prefix/bin/$program"
mkdir -p "$scratch/links" "$scratch/start" "$scratch/file"
ln -s "$prefix/bin/qo" "$scratch/links/qo"
touch "$scratch/file/plain" "$scratch/file/qo"
mkdir -p "$scratch/open/qo"
chmod 777 "$scratch/open/qo"
mkdir "$scratch/dangling"
ln -s "$scratch/nowhere" "$scratch/dangling/qo"

# A folder name far too long for the system, quoted by its first 64
# characters.
long=$(printf 'x%.0s' $(seq 5000))
long_quoted="$(printf '%.64s' "$scratch/$long/qo")…"

# name | XDG_DATA_HOME (- unset) | HOME (- unset) | command (qo: the installed
# launcher, link: a link to it) | folder the game runs in | status | what
# standard error says (- nothing)
home=$scratch/home
while IFS='|' read -r name xdg home_dir command folder status said; do
  record=$scratch/record
  xdg=${xdg//@/$scratch}
  [ "$xdg" != "''" ] || xdg=""
  home_dir=${home_dir//@/$scratch}
  rm -rf "$home" "$record" "$scratch/xdg" "$scratch/with space"
  read -ra words <<<"$command"
  case "${words[0]}" in
    qo) program_path=$prefix/bin/qo ;;
    link) program_path=$scratch/links/qo ;;
  esac
  mkdir -p "$home"
  set +e
  (
    cd "$scratch/start"
    export QO_TEST_RECORD=$record QO_TEST_STATUS=$status
    if [ "$home_dir" = - ]; then unset HOME; else export HOME=$home_dir; fi
    if [ "$xdg" = - ]; then unset XDG_DATA_HOME; else export XDG_DATA_HOME=$xdg; fi
    exec "$program_path" "${words[@]:1}" "two words" ""
  ) 2>"$scratch/err"
  got=$?
  set -e
  folder=${folder//@/$scratch}
  [ "$got" -eq "$status" ] || fail "$name: ended with $got, not $status"
  [ -f "$record" ] || {
    fail "$name: the game did not run"
    continue
  }
  [ "$(sed -n 1p "$record")" = "$folder" ] || fail "$name: ran in $(sed -n 1p "$record"), not $folder"
  expected_arguments="$(printf '[%s] ' "${words[@]:1}")[two words] [] "
  [ ${#words[@]} -gt 1 ] || expected_arguments="[two words] [] "
  [ "$(sed -n '2,$p' "$record" | tr '\n' ' ')" = "$expected_arguments" ] ||
    fail "$name: arguments $(sed -n '2,$p' "$record" | tr '\n' ' ')"
  if [ "$said" = - ]; then
    [ ! -s "$scratch/err" ] || fail "$name: said $(cat "$scratch/err")"
  else
    # The whole line, and nothing more.
    [ "$(cat "$scratch/err")" = "$said" ] && [ "$(wc -l <"$scratch/err")" -eq 1 ] ||
      fail "$name: said '$(cat "$scratch/err")', not the one line '$said'"
  fi
  if [ "$folder" = "$scratch/start" ]; then
    [ ! -e "$scratch/xdg" ] && [ ! -e "$home/.local" ] || fail "$name: a data folder was made"
  fi
done <<CASES
absolute XDG_DATA_HOME|@/xdg|@/home|qo --zoom 2|@/xdg/qo|0|-
unset XDG_DATA_HOME|-|@/home|qo --zoom 2|@/home/.local/share/qo|0|-
empty XDG_DATA_HOME|''|@/home|qo|@/home/.local/share/qo|0|-
relative XDG_DATA_HOME|rel/data|@/home|qo|@/home/.local/share/qo|0|-
through a link|@/xdg|@/home|link|@/xdg/qo|0|-
XDG_DATA_HOME with a space|@/with space/xdg|@/home|qo|@/with space/xdg/qo|0|-
the game's exit code|@/xdg|@/home|qo|@/xdg/qo|3|-
no folder can be made|@/file/plain/x|@/home|qo|@/start|0|qo: cannot make the data folder $scratch/file/plain/x/qo (Not a directory); records are kept in $scratch/start
a folder name too long to make|@/$long|@/home|qo|@/start|0|qo: cannot make the data folder $long_quoted (File name too long); records are kept in $scratch/start
no absolute HOME either|-|relative|qo|@/start|0|qo: no data folder (neither XDG_DATA_HOME nor HOME is an absolute path); records are kept in $scratch/start
a data folder others may write, and no absolute HOME|@/open|relative|qo|@/start|0|qo: not using the data folder $scratch/open/qo (other users may write it); records are kept in $scratch/start
no HOME at all|-|-|qo|@/start|0|qo: no data folder (neither XDG_DATA_HOME nor HOME is an absolute path); records are kept in $scratch/start
the player's file where the data folder goes|@/file|@/home|qo|@/home/.local/share/qo|0|qo: not using the data folder $scratch/file/qo (not a folder); records are kept in $scratch/home/.local/share/qo
a dangling link where the data folder goes|@/dangling|@/home|qo|@/home/.local/share/qo|0|qo: not using the data folder $scratch/dangling/qo (not a folder); records are kept in $scratch/home/.local/share/qo
the version makes no folder|@/xdg|@/home|qo --version|@/start|0|-
the help makes no folder|-|@/home|qo --zoom 2 --help|@/start|0|-
CASES
[ -z "$(ls -A "$scratch/start")" ] || fail "files left in the starting folder"

# A session's end or Ctrl+C while the launcher judges the folder (a `stat`
# that takes a second) ends it with 0 before the game starts; the game it
# starts gets the three signals as the launcher got them: ignored only when
# they were (SIGHUP under nohup).
slow=$scratch/slow
mkdir -p "$slow"
real_stat=$(command -v stat)
printf '#!/bin/sh\n: >"$QO_TEST_MARK"\nsleep 1\nexec %s "$@"\n' "$real_stat" >"$slow/stat"
chmod +x "$slow/stat"
for signal in TERM INT HUP; do
  rm -rf "$home" "$scratch/record" "$scratch/mark"
  mkdir -p "$home"
  (cd "$scratch/start" && HOME=$home PATH=$slow:$PATH QO_TEST_MARK=$scratch/mark \
    QO_TEST_RECORD=$scratch/record exec "$prefix/bin/qo") 2>"$scratch/err" &
  pid=$!
  for _ in $(seq 100); do [ -e "$scratch/mark" ] && break; sleep 0.05; done
  [ -e "$scratch/mark" ] || fail "SIG$signal: the launcher never judged its folder"
  kill -"$signal" "$pid"
  code=0
  wait "$pid" || code=$?
  [ "$code" -eq 0 ] || fail "SIG$signal while the launcher judges its folder: ended with $code, not 0"
  [ ! -e "$scratch/record" ] || fail "SIG$signal while the launcher judges its folder: the game ran"
  [ ! -s "$scratch/err" ] || fail "SIG$signal while the launcher judges its folder: said $(cat "$scratch/err")"
done
# The signals the game is started with ignored, from its /proc/PID/status:
# of bits 0, 1 and 14 of SigIgn (SIGHUP, SIGINT, SIGTERM) only those the
# launcher was started with. (A handler never outlives exec; the stand-in,
# a shell, catches SIGINT itself.)
ends_in() { printf '%x' $((0x$(sed -n "s/^$1:[[:space:]]*//p" "$scratch/signals") & 0x4003)); }
for ignored in - HUP; do
  rm -f "$scratch/signals"
  (
    [ "$ignored" = - ] || trap '' "$ignored"
    cd "$scratch/start" && HOME=$home QO_TEST_RECORD=$scratch/record \
      QO_TEST_SIGNALS=$scratch/signals exec "$prefix/bin/qo"
  ) 2>/dev/null
  expected=0
  [ "$ignored" = - ] || expected=1
  [ -s "$scratch/signals" ] && [ "$(ends_in SigIgn)" = "$expected" ] ||
    fail "started with ${ignored/-/nothing} ignored, the game got: $(tr '\n' ' ' <"$scratch/signals")"
done

# Two local users (spare numeric ones, which only root can become): the data
# folder is used only when it is the player's and nobody else may write it,
# a link to it judged by what it leads to; else one line names it and says
# why, and the game runs in a folder of the player's.
spare_uids() {
  local id found=0
  for id in $(seq 61001 61999); do
    if ! getent passwd "$id" >/dev/null && ! getent group "$id" >/dev/null; then
      echo "$id"
      found=$((found + 1))
      [ "$found" -lt 2 ] || return 0
    fi
  done
}
if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null; then
  echo "launcher: the cases of two users skipped (they need root and setpriv)"
else
  read -r player other <<<"$(spare_uids | tr '\n' ' ')"
  users=$scratch/users
  chmod 755 "$scratch" "$prefix" "$prefix/bin" "$(dirname "$prefix/bin/$program")"
  # The data folder $XDG_DATA_HOME/qo made beforehand by its owner with each
  # combination of the write bits of its group and of others and the sticky
  # bit (the owner's own bit set, or it would not be a folder to keep
  # records in), in a folder of root's, or of the player's that everybody
  # may write: used only when it is the player's and neither bit is set.
  write_bit_cases() {
    local owner mode said folder
    for owner in player other root; do
      for mode in 700 750 755 720 702 722 770 707 777 1700 1755 1720 1702 1777; do
        case "$owner:$mode" in
          player:7[0145][0145] | player:[0-7]7[0145][0145]) said=- folder=$users/data/qo ;;
          player:*) said="qo: not using the data folder $users/data/qo (other users may write it); records are kept in @/.local/share/qo" folder=@/.local/share/qo ;;
          *) said="qo: not using the data folder $users/data/qo (it belongs to user $([ "$owner" = root ] && echo 0 || echo %o)); records are kept in @/.local/share/qo" folder=@/.local/share/qo ;;
        esac
        echo "the data folder $owner's, mode $mode|made_as $owner $mode $users/data/qo|$users/data|$folder|$said"
      done
    done
    echo "the player's data folder in a folder everybody may write|made_as root 777 $users/data; made_as player 700 $users/data/qo|$users/data|$users/data/qo|-"
    echo "another user's data folder in a folder everybody may write|made_as root 777 $users/data; made_as other 700 $users/data/qo|$users/data|@/.local/share/qo|qo: not using the data folder $users/data/qo (it belongs to user %o); records are kept in @/.local/share/qo"
  }
  # made_as WHO MODE FOLDER: FOLDER made (its parents root's) as the
  # player's, the other user's or root's, with MODE.
  made_as() {
    local uid=0
    [ "$1" = player ] && uid=$player
    [ "$1" = other ] && uid=$other
    mkdir -p "$3"
    chown "$uid:$uid" "$3"
    chmod "$2" "$3"
  }
  # name | set-up | XDG_DATA_HOME (- unset) | folder the game runs in | the line
  # (- none). @ is the player's home, ! the other user's folder.
  while IFS='|' read -r name setup xdg folder said; do
    rm -rf "$users"
    mkdir -p "$users/home" "$users/theirs" "$users/shared" "$users/out"
    chmod 755 "$users"
    chmod 1777 "$users/shared"
    chmod 777 "$users/out"
    uhome=$users/home
    echo "private" >"$uhome/secret"
    chmod 600 "$uhome/secret"
    chown -R "$player:$player" "$uhome"
    chown "$other:$other" "$users/theirs"
    ln -s "$uhome/secret" "$users/theirs/Qo.ini"
    chown -h "$other:$other" "$users/theirs/Qo.ini"
    # As the player or the other user.
    player_does() { setpriv --reuid="$player" --regid="$player" --clear-groups sh -c "$1"; }
    other_does() { setpriv --reuid="$other" --regid="$other" --clear-groups sh -c "$1"; }
    eval "$setup"
    xdg=${xdg//@/$uhome}
    xdg=${xdg//!/$users/theirs}
    folder=${folder//@/$uhome}
    said=${said//@/$uhome}
    said=${said//%p/$player}
    said=${said//%o/$other}
    record=$users/out/record
    set +e
    (
      cd "$users/out"
      export QO_TEST_RECORD=$record HOME=$uhome
      if [ "$xdg" = - ]; then unset XDG_DATA_HOME; else export XDG_DATA_HOME=$xdg; fi
      exec setpriv --reuid="$player" --regid="$player" --clear-groups "$prefix/bin/qo"
    ) 2>"$scratch/err"
    set -e
    [ -f "$record" ] || {
      fail "$name: the game did not run ($(cat "$scratch/err"))"
      continue
    }
    [ "$(sed -n 1p "$record")" = "$folder" ] || fail "$name: ran in $(sed -n 1p "$record"), not $folder"
    if [ "$said" = - ]; then
      [ ! -s "$scratch/err" ] || fail "$name: said $(cat "$scratch/err")"
    else
      [ "$(wc -l <"$scratch/err")" -eq 1 ] && [ "$(cat "$scratch/err")" = "$said" ] ||
        fail "$name: said '$(cat "$scratch/err")', not '$said'"
    fi
    # Where the game ran is the player's and nobody else may write it; a
    # folder the launcher made is the player's alone.
    read -r owner mode <<<"$(stat -L -c '%u %a' "$folder")"
    [ "$owner" = "$player" ] && [ $((0$mode & 022)) -eq 0 ] ||
      fail "$name: $folder is $owner $mode"
    case "$folder" in
      "$uhome/.local/share/qo" | "$uhome/.qo" | "$uhome/new/data/qo")
        [ "$mode" = 700 ] || fail "$name: $folder, made by the launcher, is $mode" ;;
    esac
    # The folders the launcher made on the way are the player's alone too.
    if [ "$folder" = "$uhome/new/data/qo" ]; then
      [ "$(stat -c '%u %a' "$uhome/new")" = "$player 700" ] ||
        fail "$name: made $uhome/new: $(stat -c '%u %a' "$uhome/new")"
    fi
    [ "$(cat "$uhome/secret")" = private ] || fail "$name: the private file changed"
    [ "$(ls -A "$users/theirs")" = Qo.ini ] || fail "$name: the other user's folder changed"
    [ "$said" = - ] && said="nothing said" || said="said: $said"
    echo "[ case     ] $name: the game ran in $folder; $said"
  done <<CASES
the player's ~/.local/share/qo links into another user's folder|player_does "mkdir -p $users/home/.local/share && ln -s $users/theirs $users/home/.local/share/qo"|-|@/.qo|qo: not using the data folder @/.local/share/qo (it belongs to user %o); records are kept in @/.qo
XDG_DATA_HOME a sticky folder where another user made qo/ first|other_does "mkdir $users/shared/qo"|$users/shared|@/.local/share/qo|qo: not using the data folder $users/shared/qo (it belongs to user %o); records are kept in @/.local/share/qo
the player's data folder that other users may write|player_does "mkdir -p $users/home/.local/share/qo && chmod 777 $users/home/.local/share/qo"|-|@/.qo|qo: not using the data folder @/.local/share/qo (other users may write it); records are kept in @/.qo
another user's qo/ in XDG_DATA_HOME and ~/.local/share/qo theirs too|other_does "mkdir $users/shared/qo"; player_does "mkdir -p $users/home/.local/share && ln -s $users/theirs $users/home/.local/share/qo"|$users/shared|@/.qo|qo: not using the data folder $users/shared/qo (it belongs to user %o); records are kept in @/.qo
the player's link to a folder of the player's|player_does "mkdir -p $users/home/.local/share $users/home/games && chmod 700 $users/home/games && ln -s $users/home/games $users/home/.local/share/qo"|-|@/.local/share/qo|-
a missing XDG_DATA_HOME is made the player's alone|:|@/new/data|@/new/data/qo|-
the player's ~/.local/share/qo links to another user's private folder|chmod 700 $users/theirs; player_does "mkdir -p $users/home/.local/share && ln -s $users/theirs $users/home/.local/share/qo"|-|@/.qo|qo: not using the data folder @/.local/share/qo (it belongs to user %o); records are kept in @/.qo
the player's own data folder that cannot be entered|made_as player 600 $users/data/qo|$users/data|@/.local/share/qo|qo: not using the data folder $users/data/qo (it cannot be entered); records are kept in @/.local/share/qo
$(write_bit_cases)
CASES
fi

if [ "$failures" -gt 0 ]; then exit 1; fi
echo "launcher: all cases passed"
