#!/usr/bin/env bash
# The render tool of a cross build (run through its emulator) against that of a native build: the
# same data files from make_art, and for each run below the same trace event for event, the same
# sound sample for sample and, for the whole show, the same frames pixel for pixel. The show keeps
# its time in whole clock cycles and its colours and sound in integers, so nothing may differ:
# any difference is a fault of the port (a char's sign, an unspecified order, a shift of a
# negative number), told by where it first shows.
#
# Usage: render_matches_native_test.sh CROSS_RENDER CROSS_DATA NATIVE_RENDER NATIVE_DATA
# (VELDORIN_TEST_EMULATOR: the emulator that runs CROSS_RENDER)
set -u
cross=$(realpath "$1")
cross_data=$(realpath "$2")
native=$(realpath "$3")
native_data=$(realpath "$4")
emulator=${VELDORIN_TEST_EMULATOR:-}
for program in "$cross" "$native"; do
  [ -x "$program" ] || { echo "FAIL: no render tool at $program"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

for name in VELD1.GFX VELD2.GFX VELDV1.PAL VELDV2.PAL VELDV3.PAL; do
  cmp "$cross_data/$name" "$native_data/$name" ||
    fail "make_art wrote another $name: $(cmp -l "$cross_data/$name" "$native_data/$name" 2>&1 | wc -l) bytes differ"
done

# The first line where two traces part, with the line of each.
first_difference() {
  diff "$1" "$2" | head -n 4
}

# NAME OPTIONS...: one run by each tool in the native data folder (the same input for both),
# compared.
compare_run() {
  local name=$1
  shift
  local c="$work/$name-cross" n="$work/$name-native"
  mkdir "$c" "$n"
  (cd "$native_data" && ${emulator:+"$emulator"} "$cross" --quiet --trace "$c/trace.jsonl" \
    --wav "$c/sound.wav" "$@" </dev/null >"$c/out" 2>"$c/err")
  local cross_status=$?
  (cd "$native_data" && "$native" --quiet --trace "$n/trace.jsonl" --wav "$n/sound.wav" "$@" \
    </dev/null >"$n/out" 2>"$n/err")
  local native_status=$?
  [ $cross_status -eq $native_status ] ||
    fail "$name: status $cross_status, natively $native_status: $(cat "$c/err")"
  cmp -s "$c/out" "$n/out" || fail "$name: the show's output differs: $(diff "$c/out" "$n/out" | head)"
  local events
  events=$(wc -l <"$n/trace.jsonl")
  [ "$events" -gt 1000 ] || fail "$name: the native trace holds only $events events"
  cmp -s "$c/trace.jsonl" "$n/trace.jsonl" ||
    fail "$name: the traces differ ($(wc -l <"$c/trace.jsonl") events against $events): $(first_difference "$c/trace.jsonl" "$n/trace.jsonl")"
  if ! cmp -s "$c/sound.wav" "$n/sound.wav"; then
    fail "$name: the sound differs in $(cmp -l "$c/sound.wav" "$n/sound.wav" 2>&1 | wc -l) bytes" \
      "($(stat -c %s "$c/sound.wav") against $(stat -c %s "$n/sound.wav")), first at byte $(cmp "$c/sound.wav" "$n/sound.wav" | sed 's/.*byte \([0-9]*\).*/\1/')"
  fi
  echo "$name: $events events, $(stat -c %s "$n/sound.wav") bytes of sound"
}

# The whole show at the usual start; one that crosses midnight twice over (the time of day feeds
# the lights), looped; one ended by Escape in the middle of a carol.
compare_run whole
compare_run midnight_looped --start-time 23:59:58.50 --loop 2
compare_run escape --key 61.5=esc

# Every frame of the whole show, one PNG of 320 x 200 each.
mkdir "$work/frames-cross" "$work/frames-native"
(cd "$native_data" && ${emulator:+"$emulator"} "$cross" --quiet --frames "$work/frames-cross" \
  --scale 1 --square-pixels </dev/null >/dev/null 2>"$work/frames-cross.err") ||
  fail "the cross render tool wrote no frames: $(cat "$work/frames-cross.err")"
(cd "$native_data" && "$native" --quiet --frames "$work/frames-native" --scale 1 --square-pixels \
  </dev/null >/dev/null 2>"$work/frames-native.err") ||
  fail "the native render tool wrote no frames: $(cat "$work/frames-native.err")"
frames=$(ls "$work/frames-native" | wc -l)
[ "$frames" -gt 9000 ] || fail "the native render tool wrote only $frames frames"
differing=$(diff -rq "$work/frames-cross" "$work/frames-native" | wc -l)
[ "$differing" -eq 0 ] ||
  fail "$differing of $frames frames differ, first: $(diff -rq "$work/frames-cross" "$work/frames-native" | head -n 1)"
echo "frames: $frames"

if [ $failures -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "PASS"
