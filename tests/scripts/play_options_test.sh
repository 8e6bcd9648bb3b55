#!/usr/bin/env bash
# scripts/play checks the game's options before it installs, builds or makes anything: a bad one
# exits 2 at once. Runs a copy of the script in a scratch tree where every step it would take
# (deps, cmake, ninja, make-content, the game) is a stand-in that only notes that it ran.
#   play_options_test.sh SOURCE_DIR [GAME]   GAME: the built program, whose --help must list no
#                                            option the script refuses
set -uo pipefail
src=$1
game=${2:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
root=$tmp/root
ran=$tmp/ran
mkdir -p "$root/scripts" "$root/build/release/apps" "$tmp/bin" "$tmp/home"
cp "$src/scripts/play" "$root/scripts/play"
stub() {
  printf '#!/bin/sh\necho "%s $*" >> "%s"\n' "$1" "$ran" > "$2"
  chmod +x "$2"
}
stub deps "$root/scripts/deps"
stub make-content "$root/scripts/make-content"
stub twinpix "$root/build/release/apps/twinpix"
for tool in cmake ninja apt-get sudo dpkg-query; do stub "$tool" "$tmp/bin/$tool"; done

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# Runs the copy without a display; sets rc and err.
play() {
  rm -f "$ran"
  err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_DATA_HOME HOME="$tmp/home" PATH="$tmp/bin:$PATH" STAMP="${STAMP:-}" \
    bash "$root/scripts/play" "$@" 2>&1 >/dev/null)
  rc=$?
}

# Each bad command line, with the text the message must name.
bad_cases=(
  "--bogus|--bogus"
  "--headless --fast --bogus|--bogus"
  "--log-levle=warn|--log-levle"
  "--headless --seed|--seed"
  "--headless --script --fast|--script"
  "--headless stray|stray"
  "-x|-x"
)
for c in "${bad_cases[@]}"; do
  IFS=' ' read -r -a args <<<"${c%%|*}"
  want=${c#*|}
  play "${args[@]}"
  [ "$rc" = 2 ] || fail "'${c%%|*}' exits $rc, not 2: $err"
  [[ $err == *"$want"* ]] || fail "'${c%%|*}' does not name $want: $err"
  [ ! -e "$ran" ] || fail "'${c%%|*}' ran $(tr '\n' ';' <"$ran") before refusing"
done

# Good options reach the game unchanged, after the build.
good=(--headless --fast --seed 3 --script - --data-dir "$tmp/data" --set a=b --pref K=V --log-level=warn
  --max-seconds 1)
play "${good[@]}"
[ "$rc" = 0 ] || fail "good options exit $rc: $err"
grep -q '^deps' "$ran" 2>/dev/null || fail "good options did not install and build"
[ "$(tail -n 1 "$ran" 2>/dev/null)" = "twinpix ${good[*]}" ] || fail "the game got: $(tail -n 1 "$ran" 2>/dev/null)"

# Content made anew drops the game's stored copies of the old pictures; the same content keeps them.
printf '#!/bin/sh\necho "make-content $*" >> "%s"\nmkdir -p "$1"\necho "${STAMP:-same}" > "$1/.complete"\n' "$ran" \
  >"$root/scripts/make-content"
for c in "new|gone" "same|kept"; do
  stamp=${c%%|*}
  data=$tmp/data-$stamp
  mkdir -p "$data/content" "$data/Anime/Original"
  echo same >"$data/content/.complete"
  echo picture >"$data/Anime/Original/5.jpg"
  STAMP=$stamp play --headless --data-dir "$data"
  [ "$rc" = 0 ] || fail "content stamp $stamp: exit $rc: $err"
  if [ "${c#*|}" = gone ]; then
    [ ! -e "$data/Anime/Original/5.jpg" ] || fail "a stored picture of the old content was kept"
  else
    [ -e "$data/Anime/Original/5.jpg" ] || fail "a stored picture was dropped though the content is the same"
  fi
done

# Every option the game lists gets past the check.
if [ -n "$game" ]; then
  help=$("$game" --help) || fail "$game --help failed"
  count=0
  while read -r first second _; do
    name=${first##*,}
    args=(--headless "$name")
    # An upper-case word after the name is the type of its value.
    [[ ${second:-} =~ ^[A-Z][A-Z:]*$ ]] && args+=(1)
    [ "$name" = --headless ] && args=(--headless)
    play "${args[@]}"
    [ "$rc" = 0 ] || fail "the game's $name is refused: $err"
    count=$((count + 1))
  done < <(grep -E '^ +(-[a-z],)?--[a-z]' <<<"$help")
  [ "$count" -gt 10 ] || fail "read only $count options from $game --help"
fi

((failures == 0)) && echo "scripts/play checks its options first"
exit $((failures > 0))
