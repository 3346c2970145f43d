#!/bin/sh
# The live sound against the time base over a whole show: the show runs on the live host (in an
# X server of its own when there is no display) with SDL's disk audio driver, which writes every
# sample handed to the card to a file at the card's pace; the file's size is polled meanwhile for
# the card's clock; then veldorin-sound-offsets matches the tones' onsets with the virtual host's
# trace of the same show.
#
#   bench/live/sound_offsets.sh BUILD_DIR [OUT_DIR]
#
# Leaves in OUT_DIR (a new temporary folder by default): virtual.jsonl, sound.raw, pace.txt,
# periods.txt (the moment of every period the speaker output handed the card), show.txt (the live
# bench's figures: stretches, dry runs, the sound output's own counts) and offsets.txt (the
# result, also printed). The tones come from the live bench's own trace (live.jsonl) where it
# writes one, else from the virtual host's, or from LIVE_TRACE=FILE; with a live trace and the
# period log, every run's shift is the delay the sound is heard at.
set -eu
scripts=$(cd "$(dirname "$0")/../../scripts" && pwd)
build=$(cd "${1:?usage: sound_offsets.sh BUILD_DIR [OUT_DIR]}" && pwd)
out=${2:-$(mktemp -d)}
mkdir -p "$out"
out=$(cd "$out" && pwd)
data=$build/data
for f in "$build/tools/render/veldorin-render" "$build/bench/live/veldorin-live-bench" \
         "$build/bench/live/veldorin-sound-offsets" "$data/VELD1.GFX"; do
  [ -e "$f" ] || { echo "missing: $f (build the tree first)" >&2; exit 1; }
done

xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null 2>&1; then
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$out/display" 2>"$out/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$out/display" ] && break; sleep 0.1; done
  DISPLAY=:$(cat "$out/display")
  export DISPLAY
fi

(cd "$data" && "$build/tools/render/veldorin-render" --trace "$out/virtual.jsonl" --quiet)

rm -f "$out/sound.raw" "$out/pace.txt" "$out/periods.txt" "$out/live.jsonl"
(cd "$data" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out/sound.raw" \
   "$build/bench/live/veldorin-live-bench" --show --trace "$out/live.jsonl" \
     --sound-periods "$out/periods.txt" \
   </dev/null >"$out/show.txt" 2>&1) &
show=$!
# Four readings a second: the regression through some 500 of them pins the card's rate to a
# few parts in a million.
while kill -0 "$show" 2>/dev/null; do
  if [ -f "$out/sound.raw" ]; then
    echo "$(date +%s.%N) $(stat -c %s "$out/sound.raw")" >>"$out/pace.txt"
  fi
  sleep 0.25
done
wait "$show" || { echo "the live show failed:" >&2; cat "$out/show.txt" >&2; exit 1; }

# The live show's own trace, where the live bench writes one, holds the tones where the live show
# really had them (a dry run of the tone ring shifts the rest of a run); else the virtual one.
trace=$out/virtual.jsonl
if [ -s "$out/live.jsonl" ] &&
  python3 "$scripts/trace_events.py" has "$out/live.jsonl" ev=tone; then
  trace=$out/live.jsonl
fi
trace=${LIVE_TRACE:-$trace}
echo "tones from $trace"
{
  echo "== on the card's clock as the file grew (its average pace over a few seconds)"
  "$build/bench/live/veldorin-sound-offsets" --trace "$trace" --raw "$out/sound.raw" \
    --pace "$out/pace.txt"
  echo "== on the moments the card asked for each period (the live bench's record)"
  "$build/bench/live/veldorin-sound-offsets" --trace "$trace" --raw "$out/sound.raw" \
    --periods "$out/periods.txt"
} | tee "$out/offsets.txt"
grep -E "^(the show|light show|sound:)" "$out/show.txt" || true
echo "(files in $out)"
