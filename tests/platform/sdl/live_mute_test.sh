#!/usr/bin/env bash
# `--mute`: the whole show in silence with its timing unchanged. SDL's disk audio driver writes
# whatever a sound device plays into a file: a muted show opens no device, so no file appears
# (and no line says there is no sound), while its trace has the same events at the same cycles as
# the render tool's. A show without --mute writes the file, so the check can fail. Takes a whole
# show; skips (status 77) only without Xvfb.
#
# Usage: live_mute_test.sh VELDORIN DATA_WRITER RENDER
set -u
veldorin=$(realpath "$1")
write_data=$(realpath "$2")
render=$(realpath "$3")

here=$(dirname "$(realpath "$0")")
. "$here/x_session.sh"

mkdir "$work/data"
"$write_data" "$work/data" || { echo "FAIL: cannot write the data files"; exit 1; }
export SDL_AUDIODRIVER=disk

echo "-- a show with sound writes the disk driver's file"
(cd "$work/data" && printf '' | SDL_DISKAUDIOFILE="$work/heard.raw" exec "$veldorin" \
  >"$work/out" 2>"$work/err") &
show_pid=$!
# Its input ends at once: the show ends at its first key check, a moment after it starts.
finish_show 30
status=$?
[ $status -eq 0 ] || fail "the show with sound ended with status $status: $(cat "$work/err")"
[ -e "$work/heard.raw" ] || fail "the disk audio driver wrote no file for a show with sound"

echo "-- the muted show"
mkfifo "$work/keys"
exec 4<>"$work/keys"
(cd "$work/data" && SDL_DISKAUDIOFILE="$work/muted.raw" exec "$veldorin" --mute \
  --trace "$work/trace" <"$work/keys" >"$work/out" 2>"$work/err") &
show_pid=$!
finish_show 200
status=$?
exec 4>&-
[ $status -eq 0 ] || fail "the muted show ended with status $status"
[ -e "$work/muted.raw" ] && fail "the muted show opened the sound device ($(stat -c %s "$work/muted.raw") bytes played)"
[ -s "$work/err" ] && fail "the muted show said: $(cat "$work/err")"
[ -s "$work/out" ] && fail "the muted show wrote a report: $(cat "$work/out")"

"$render" --dir "$work/data" --trace "$work/virtual" || fail "the render tool did not run"
events() { sed -E 's/^\{"t":[0-9.]+,/{/; s/,"wall":[0-9.]+//' "$1"; }
events "$work/trace" >"$work/live_events"
events "$work/virtual" >"$work/virtual_events"
lines=$(wc -l <"$work/live_events")
[ "$lines" -gt 1000 ] || fail "the muted show traced only $lines events"
cmp -s "$work/live_events" "$work/virtual_events" ||
  fail "the muted show's events differ from the render tool's: $(diff "$work/live_events" "$work/virtual_events" | head -n 4)"

if [ $failures -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all live mute checks passed"
