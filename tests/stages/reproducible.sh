#!/usr/bin/env bash
# The reproducibility stage of the test command: builds the release
# (`cmake --workflow --preset release-artefacts`) twice from the checked-out
# commit, in two fresh clones at different paths, with different time zones,
# umasks and locales (and, when run as root, as another user), and compares
# the two build/dist folders byte for byte. A difference is reported by the
# member that differs: the .deb's control and data archives and their files,
# the zip's entries. Also checks that each folder holds the packages and a
# SHA256SUMS that `sha256sum -c` accepts, and nothing else, and that no
# package names the build's folder or the host.
#   bash tests/stages/reproducible.sh [--compare DIST_A DIST_B | --here]
# --here builds the checkout as it is, uncommitted changes included, twice in
# its own build folders (other time zones, umasks and locales, the same path)
# and compares the two: minutes where the clones take many, for trying a
# change to the release's scripts (a difference of paths shows as the
# checkout's folder named in a package).
set -euo pipefail
given=()
here=no
if [ "${1:-}" = --compare ]; then given=("$(realpath "$2")" "$(realpath "$3")"); fi
if [ "${1:-}" = --here ]; then here=yes; fi
cd "$(dirname "$0")/../.."
source tests/stages/lib.sh

source_dir=$PWD
jobs=${QO_JOBS:-$(nproc)}
commit=$(git rev-parse HEAD)
if [ ${#given[@]} -eq 0 ] && [ $here = no ] && [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "note: uncommitted changes are left out: both builds are of commit $commit"
fi

scratch=$(mktemp -d /tmp/qo-reproducible.XXXXXX)
cleanup() { rm -rf "$scratch"; }
on_exit cleanup
chmod 711 "$scratch"

# As root, the second build runs as nobody on a host of another name (a UTS
# namespace of its own): the zip once recorded its builder's user and group.
other_host=qo-reproducible-host
other=()
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null && id nobody >/dev/null 2>&1 &&
  unshare --uts true 2>/dev/null; then
  other=(unshare --uts bash -c 'hostname "$0" && exec "$@"' "$other_host"
    setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
fi

# build NAME PATH TZ UMASK LOCALE [COMMAND PREFIX...]: clones the commit to
# PATH under that umask and builds the release there, run through the prefix.
build() {
  local name=$1 clone=$2 tz=$3 mask=$4 locale=$5
  shift 5
  local home=$scratch/$name/home start=$SECONDS cache=()
  # The first build makes everything from nothing; the second may take the
  # browser's SDL2 and FreeType from the test command's cache.
  if [ "$name" = b ] && [ -n "${QO_WEB_DEPS_CACHE:-}" ]; then
    cache=(QO_WEB_DEPS_CACHE="$QO_WEB_DEPS_CACHE")
  fi
  mkdir -p "$home" "$(dirname "$clone")"
  if ! (
    umask "$mask"
    git init -q "$clone"
    git -C "$clone" fetch -q "$source_dir" "$commit"
    git -C "$clone" checkout -q --detach FETCH_HEAD
    if [ $# -gt 0 ]; then chown -R nobody "$scratch/$name"; fi
    cd "$clone"
    env -i PATH="$PATH" HOME="$home" TZ="$tz" LANG="$locale" LC_ALL="$locale" "${cache[@]}" \
      CMAKE_BUILD_PARALLEL_LEVEL="$jobs" QO_JOBS="$jobs" nice -n 5 "$@" cmake --workflow --preset release-artefacts
  ) >"$scratch/$name.log" 2>&1; then
    tail -40 "$scratch/$name.log"
    echo "FAIL: the release build in $clone failed"
    exit 1
  fi
  echo "build $name: $clone, TZ=$tz, umask $mask, $locale${*:+, as nobody on host $other_host}: $((SECONDS - start)) s"
}

# `--compare DIST_A DIST_B` compares two release folders built elsewhere.
if [ ${#given[@]} -gt 0 ]; then
  dist_a=${given[0]}
  dist_b=${given[1]}
  other=()
elif [ $here = yes ]; then
  other=()
  # build_here NAME TZ UMASK LOCALE: the release of the checkout, its
  # build/dist copied to $scratch/NAME.
  build_here() {
    local start=$SECONDS
    if ! (
      umask "$3"
      env TZ="$2" LANG="$4" LC_ALL="$4" CMAKE_BUILD_PARALLEL_LEVEL="$jobs" QO_JOBS="$jobs" \
        nice -n 5 cmake --workflow --preset release-artefacts
    ) >"$scratch/$1.log" 2>&1; then
      tail -40 "$scratch/$1.log"
      echo "FAIL: the release build of the checkout failed"
      exit 1
    fi
    cp -a build/dist "$scratch/$1"
    echo "build $1: here, TZ=$2, umask $3, $4: $((SECONDS - start)) s"
  }
  # The files the packages take (the programs, pages, icons, texts), as the
  # umask of each build would leave them: the first's readable by all, the
  # second's for their owner alone and made anew a few seconds later; only
  # what is made from them is made again.
  products() {
    local dirs=() d
    for d in build/package build/windows-game build/web; do [ ! -d "$d" ] || dirs+=("$d"); done
    [ ${#dirs[@]} -gt 0 ] || return 0
    find "${dirs[@]}" -path '*/CMakeFiles' -prune -o \
      -path build/web/deps -prune -o -type f \( -name qo -o -name 'qo.*' -o -name '*.png' -o \
      -name '*.gz' -o -name '*.xml' -o -name copyright -o -name qo-launcher -o \
      -name README.txt -o -name LICENSE.txt -o -name index.html -o -name sw.js \) "$@"
  }
  products -exec chmod go=u-w {} +
  build_here a UTC 0022 C.UTF-8
  sleep 2
  products -exec touch -h {} + -exec chmod go= {} +
  build_here b Pacific/Kiritimati 0077 C
  dist_a=$scratch/a
  dist_b=$scratch/b
else
  # The two builds overlap to save time; the second starts once the first
  # has packed its .deb, so they run at other times. The first, from
  # nothing, is the longer: it has the jobs, the second half of them.
  build a "$scratch/a/qo" UTC 0022 C.UTF-8 &
  first=$!
  while kill -0 "$first" 2>/dev/null && ! grep -q 'qo_.*\.deb generated' "$scratch/a.log" 2>/dev/null; do
    sleep 1
  done
  if ! grep -q 'qo_.*\.deb generated' "$scratch/a.log" 2>/dev/null; then
    wait "$first" || exit 1
  fi
  jobs=$(((jobs + 1) / 2))
  build b "$scratch/b/deeper/folder/qo-copy" Pacific/Kiritimati 0077 C "${other[@]}" &
  second=$!
  built=0
  wait "$first" || built=1
  wait "$second" || built=1
  [ $built -eq 0 ] || exit 1
  dist_a=$scratch/a/qo/build/dist
  dist_b=$scratch/b/deeper/folder/qo-copy/build/dist
fi

# ---- Each folder: the packages and their checksums, nothing else ----
version=$(sed -n 's/^project(Qo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
expected="Qo-$version-win64.zip
SHA256SUMS
qo_${version}_$(dpkg --print-architecture).deb"
# The browser bundle comes with the web preset.
if grep -q '"name": "web"' CMakePresets.json; then expected+=$'\n'"Qo-$version-web.zip"; fi
for dist in "$dist_a" "$dist_b"; do
  listing=$(ls -A "$dist" | LC_ALL=C sort)
  [ "$listing" = "$(LC_ALL=C sort <<<"$expected")" ] || fail "$dist holds:" $listing
  (cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "sha256sum -c rejects $dist/SHA256SUMS"
  # Each line names a file beside it, as a player checks a download.
  odd=$(grep -v '^[0-9a-f]\{64\}  [^/]*$' "$dist/SHA256SUMS") || true
  [ -z "$odd" ] || fail "SHA256SUMS lines that name no file beside it: $odd"
done

# ---- Byte for byte, member by member ----
unpacked=$scratch/unpacked
# list_tar ARCHIVE: each member's type, mode, owner, size, time and name.
list_tar() { tar --numeric-owner --full-time -tvf "$1"; }
# compare_tree LABEL DIR_A DIR_B: names every file whose bytes differ.
compare_tree() {
  local label=$1 a=$2 b=$3 found=1 member
  while IFS= read -r member; do
    if [ ! -f "$b/$member" ]; then
      fail "$label: $member is only in the first build"
      found=0
    elif ! cmp -s "$a/$member" "$b/$member"; then
      fail "$label: $member differs ($(cmp "$a/$member" "$b/$member" 2>&1 | sed 's/^.*differ: //'))"
      found=0
    fi
  done < <(cd "$a" && find . -type f | LC_ALL=C sort)
  while IFS= read -r member; do
    [ -f "$a/$member" ] || {
      fail "$label: $member is only in the second build"
      found=0
    }
  done < <(cd "$b" && find . -type f | LC_ALL=C sort)
  return $found
}
# compare_listings LABEL LIST_A LIST_B: names the members whose entries
# (mode, owner, size, time, order) differ.
compare_listings() {
  local label=$1
  if ! diff -q "$2" "$3" >/dev/null; then
    fail "$label: the members' entries differ:$(echo; diff "$2" "$3" | grep '^[<>]' | head -10)"
    return 0
  fi
  return 1
}
compare_tar() {  # LABEL TAR_A TAR_B WORK
  local label=$1 work=$4
  mkdir -p "$work/a" "$work/b"
  list_tar "$2" >"$work/a.list"
  list_tar "$3" >"$work/b.list"
  local named=1
  compare_listings "$label" "$work/a.list" "$work/b.list" && named=0
  tar -xf "$2" -C "$work/a"
  tar -xf "$3" -C "$work/b"
  compare_tree "$label" "$work/a" "$work/b" && named=0
  [ $named -eq 0 ] || fail "$label: the same members, but the archive's own bytes differ (compression or headers)"
}
compare_deb() {  # NAME
  local name=$1 work=$unpacked/$1
  mkdir -p "$work/a" "$work/b"
  (cd "$work/a" && ar x "$dist_a/$name")
  (cd "$work/b" && ar x "$dist_b/$name")
  local members_a members_b named=1 member
  members_a=$(ar tv "$dist_a/$name")
  members_b=$(ar tv "$dist_b/$name")
  if [ "$members_a" != "$members_b" ]; then
    fail "$name: the ar members' entries differ:$(echo; diff <(echo "$members_a") <(echo "$members_b") | grep '^[<>]')"
    named=0
  fi
  for member in $(ar t "$dist_a/$name"); do
    if cmp -s "$work/a/$member" "$work/b/$member"; then continue; fi
    named=0
    case "$member" in
      *.tar*) compare_tar "$name: $member" "$work/a/$member" "$work/b/$member" "$work/$member.d" ;;
      *) fail "$name: $member differs" ;;
    esac
  done
  [ $named -eq 0 ] || fail "$name: the same members, but the archive's own bytes differ"
}
# zip_entry ZIP ENTRY: the entry's own record (not where it lies).
zip_entry() {
  zipinfo -v "$1" "$2" 2>&1 | sed -n '/^Central directory entry/,$p' |
    sed '/^Central directory entry/d; /offset of local header/{N;d}'
}
compare_zip() {  # NAME
  local name=$1 work=$unpacked/$1
  mkdir -p "$work/a" "$work/b"
  local named=1 entry
  if [ "$(unzip -Z1 "$dist_a/$name")" != "$(unzip -Z1 "$dist_b/$name")" ]; then
    fail "$name: the entries or their order differ:" $(diff <(unzip -Z1 "$dist_a/$name") \
      <(unzip -Z1 "$dist_b/$name") | grep '^[<>]')
    named=0
  fi
  # Entry by entry: attributes, sizes, times, extra fields.
  while IFS= read -r entry; do
    zip_entry "$dist_a/$name" "$entry" >"$work/a.list"
    zip_entry "$dist_b/$name" "$entry" >"$work/b.list"
    compare_listings "$name: entry $entry" "$work/a.list" "$work/b.list" && named=0
  done < <(unzip -Z1 "$dist_a/$name")
  unzip -q "$dist_a/$name" -d "$work/a"
  unzip -q "$dist_b/$name" -d "$work/b"
  compare_tree "$name" "$work/a" "$work/b" && named=0
  [ $named -eq 0 ] || fail "$name: the same entries, but the zip's own bytes differ"
}

while IFS= read -r name; do
  if cmp -s "$dist_a/$name" "$dist_b/$name"; then
    echo "same: $name, sha256 $(sha256sum "$dist_a/$name" | cut -d' ' -f1)"
    continue
  fi
  case "$name" in
    *.deb) compare_deb "$name" ;;
    *.zip) compare_zip "$name" ;;
    *) fail "$name differs:$(echo; diff "$dist_a/$name" "$dist_b/$name")" ;;
  esac
done < <(ls -A "$dist_a" | LC_ALL=C sort)

# ---- Nothing names the folder built in or the machine ----
mkdir -p "$unpacked/deb" "$unpacked/zip"
deb_b=$dist_b/qo_${version}_$(dpkg --print-architecture).deb
dpkg-deb -x "$deb_b" "$unpacked/deb"
dpkg-deb -e "$deb_b" "$unpacked/deb/DEBIAN"
unzip -q "$dist_b/Qo-$version-win64.zip" -d "$unpacked/zip"
needles=("$scratch")
if [ $here = yes ]; then needles+=("$source_dir"); fi
if [ ${#other[@]} -gt 0 ]; then needles+=("$other_host"); fi
for needle in "${needles[@]}"; do
  named=$(grep -rlaF "$needle" "$unpacked/deb" "$unpacked/zip" | sed "s|^$unpacked/||") || true
  [ -z "$named" ] || fail "these name '$needle':" $named
done

# The browser bundle's zip holds the page and every file its service worker
# keeps for play offline, and nothing else.
web_zip=$dist_b/Qo-$version-web.zip
if [ -f "$web_zip" ]; then
  mkdir -p "$unpacked/web"
  unzip -q "$web_zip" -d "$unpacked/web"
  worker=$unpacked/web/Qo-$version-web/sw.js
  if [ ! -f "$worker" ]; then
    fail "the browser bundle's zip has no sw.js"
  else
    kept=$(sed -n 's/^const FILES = \[\(.*\)\];$/\1/p' "$worker" | tr -d "' " | tr ',' '\n')
    want=$(printf '%s\n' $kept sw.js | LC_ALL=C sort)
    got=$(unzip -Z1 "$web_zip" | sed "s|^Qo-$version-web/||" | LC_ALL=C sort)
    [ -n "$kept" ] && [ "$got" = "$want" ] ||
      fail "the browser bundle's zip holds" $got "; its page needs" $want
  fi
fi

# The Windows README's first line tells what to do with the zip.
readme=$unpacked/zip/Qo-$version-win64/README.txt
first=$(head -1 "$readme" | tr -d '\r')
[ "$first" = "extract the whole folder first, then run qo.exe" ] ||
  fail "README.txt begins with '$first'"
# Its texts in the system's line ends, as Notepad shows them.
for text in README.txt LICENSE.txt; do
  file=$unpacked/zip/Qo-$version-win64/$text
  [ -s "$file" ] && [ "$(grep -c $'\r$' "$file")" -eq "$(wc -l <"$file")" ] ||
    fail "the released zip's $text has lines without the system's line end"
done

finish reproducibility
