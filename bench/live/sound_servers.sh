#!/usr/bin/env bash
# The live show through real sound servers, each of the bench's own (started as the sound tests
# start them, tests/platform/sdl/real_sound_test.sh): a whole show through PulseAudio and through
# PipeWire beside one on SDL's disk driver, all in the same run, for the sound thread's wakes per
# second and the processor time of the show and of the server (PipeWire both through its own
# driver and through its PulseAudio server, which the show's own stream takes); then the show stopped three times
# (0.5, 3 and 20 s) through each server, for the silence after each resume, the sound_resync
# count and the trace against the render tool's. The runs go side by side: about six minutes.
#
#   bench/live/sound_servers.sh BUILD_DIR [OUT_DIR]
#
# Prints a Markdown section (and keeps it in OUT_DIR/sound_servers.md). The figures kept in
# bench/live_servers.md, which bench/run puts into BENCHMARKS.md, are copied from it by hand:
# that file also holds the before-and-after tables and the settings tried, which no run makes.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?usage: sound_servers.sh BUILD_DIR [OUT_DIR]}" && pwd)
out=${2:-$(mktemp -d)}
mkdir -p "$out"
out=$(cd "$out" && pwd)
run=$root/tests/platform/sdl/real_sound_test.sh
args=("$build/bench/live/veldorin-periods-show" "$build/tests/platform/sdl/veldorin-live-test-data"
      "$build/tools/render/veldorin-render" "$build/tests/platform/sdl/veldorin-heard-sound-check")
for f in "${args[@]}"; do [ -x "$f" ] || { echo "missing: $f (build the tree first)" >&2; exit 1; }; done

pids=()
for server in disk pulseaudio pipewire pipewire-pulse; do
  MEASURE=$out/$server.figures bash "$run" "$server" "${args[@]}" >"$out/$server.measure.log" 2>&1 &
  pids+=($!)
done
for server in pulseaudio pipewire pipewire-pulse; do
  bash "$run" "$server" "${args[@]}" >"$out/$server.stops.log" 2>&1 &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || true; done

{
  echo "## The show through sound servers"
  echo
  echo "bench/live/sound_servers.sh, $(date -u +%Y-%m-%d): servers of the bench's own (a null sink each),"
  echo "run side by side on $(nproc) cores. A whole show, from 5 s in for 123 s:"
  echo
  echo "| driver | sound thread wakes/s (goal <= 50) | show CPU, % of a core (goal <= 0.35) | server CPU, % (goal <= 1) |"
  echo "| --- | --- | --- | --- |"
  for server in disk pulseaudio pipewire pipewire-pulse; do
    if [ -s "$out/$server.figures" ]; then
      read -r _ _ _ wakes _ cpu _ server_cpu <"$out/$server.figures"
      [ "$server" = disk ] && server_cpu="-"
      echo "| $server | $wakes | $cpu | $server_cpu |"
    else
      echo "| $server | failed: see $out/$server.measure.log | | |"
    fi
  done
  echo
  echo "The show stopped (kill -STOP, -CONT) at 20 s for 0.5 s, 15 s later for 3 s, 15 s later for 20 s:"
  echo
  echo "| through | stop | sound back after the resume (goal <= 50 ms) | sound_resync in all (goal <= 1 a stop) | trace = render tool's | the whole check |"
  echo "| --- | --- | --- | --- | --- | --- |"
  for server in pulseaudio pipewire pipewire-pulse; do
    log=$out/$server.stops.log
    resyncs=$(sed -n 's/.*sound_resync: \([0-9]*\).*/\1/p' "$log" | head -n 1)
    trace=yes
    grep -q "events differ" "$log" && trace=no
    verdict=passed
    grep -q "^all real sound checks" "$log" || verdict="failed: $(grep -m 1 FAIL "$log" | cut -c1-80)"
    sed -n 's/^hold-up [0-9]* at [0-9.]* s of the show for \([0-9.]*\) s: the sound back \([0-9.]*\) ms.*/\1 \2/p' "$log" |
      while read -r held back; do
        echo "| $server | $held s | $back ms | ${resyncs:-?} | $trace | $verdict |"
      done
  done
  echo
  grep -h "^onsets:\|^windows:" "$out"/pulseaudio.stops.log "$out"/pipewire.stops.log "$out"/pipewire-pulse.stops.log |
    sed 's/^/    /'
} | tee "$out/sound_servers.md"
echo "(files in $out)" >&2
