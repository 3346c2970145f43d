#!/usr/bin/env bash
# `--volume PERCENT` heard through a real PulseAudio server of the test's own: a null sink whose
# monitor is recorded while the live show plays into it. The recording at 30 % peaks at 30 %
# of the full sound's peak (the square wave made smaller, not cut off), and at 0 %
# the show still plays its stream into the server, every sample silent. Skips (status 77) only
# without Xvfb.
#
# Usage: live_volume_test.sh VELDORIN DATA_WRITER
set -u
veldorin=$(realpath "$1")
write_data=$(realpath "$2")

here=$(dirname "$(realpath "$0")")
. "$here/x_session.sh"
for tool in pulseaudio pactl parecord python3; do
  command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is not installed"; exit 1; }
done

. "$here/sound_session.sh"

mkdir "$work/data"
start_pulseaudio
server_answers || { echo "FAIL: pulseaudio did not start"; tail -n 5 "$work/pulseaudio.log"; exit 1; }
"$write_data" "$work/data" || { echo "FAIL: cannot write the data files"; exit 1; }
export SDL_AUDIODRIVER=pulseaudio

# "PEAK SECONDS" of a recording: its peak, and how many of its whole seconds peak above
# THRESHOLD (those in which a tone sounds).
peak_and_sounding() {
  python3 - "$1" "$2" <<'PY'
import struct, sys, wave
with wave.open(sys.argv[1]) as w:
    rate = w.getframerate()
    samples = struct.unpack("<%dh" % w.getnframes(), w.readframes(w.getnframes()))
peaks = [max(abs(s) for s in samples[i:i + rate]) for i in range(0, len(samples) - rate + 1, rate)]
print(max(peaks, default=0), sum(1 for p in peaks if p > int(sys.argv[2])))
PY
}

# Plays the show at PERCENT for about 7 s, recorded from the start: heard-PERCENT.wav.
play_at() {
  local percent=$1
  parecord --latency-msec=20 --device=show_sink.monitor --channels=1 --rate=48000 --format=s16le \
    --file-format=wav "$work/heard-$percent.wav" 2>"$work/parecord.log" &
  record_pid=$!
  for _ in $(seq 100); do
    [ "$(stat -c %s "$work/heard-$percent.wav" 2>/dev/null || echo 0)" -gt 9600 ] && break
    sleep 0.1
  done
  (cd "$work/data" && exec "$veldorin" --volume "$percent" </dev/null >"$work/out" 2>"$work/err") &
  show_pid=$!
  if id=$(find_window); then
    sleep 7
    # The show's stream stands in the server, whatever its volume.
    pactl list sink-inputs 2>/dev/null | grep -q 'application.name = "Veldorin"' ||
      fail "--volume $percent: the show plays no stream into the server"
    xdotool windowclose "$id"
  else
    fail "--volume $percent: no window appeared: $(cat "$work/err")"
  fi
  finish_show 10
  local status=$?
  [ $status -eq 0 ] || fail "--volume $percent: the show ended with status $status"
  [ -s "$work/err" ] && fail "--volume $percent: the show said: $(cat "$work/err")"
  kill "$record_pid" 2>/dev/null
  wait "$record_pid" 2>/dev/null
  record_pid=""
}

echo "-- the full sound, 30 % of it and none"
for percent in 100 30 0; do play_at "$percent"; done
# Each recording holds some 6 s of the show's tones, which peak alike from the first second on.
read -r full full_sounding < <(peak_and_sounding "$work/heard-100.wav" 1000)
read -r part part_sounding < <(peak_and_sounding "$work/heard-30.wav" 300)
read -r none none_sounding < <(peak_and_sounding "$work/heard-0.wav" 0)
echo "peaks: 100 %: $full ($full_sounding s sounding); 30 %: $part ($part_sounding s); 0 %: $none"
# The full sound is well below full scale.
[ "$full" -gt 3000 ] && [ "$full" -lt 16000 ] && [ "$full_sounding" -ge 4 ] ||
  fail "at 100 %: peak $full, $full_sounding seconds sounding"
# 30 % within the rounding of the samples and a tone's peak falling between two of them.
[ "$part_sounding" -ge 4 ] && [ $((part * 1000)) -ge $((full * 285)) ] &&
  [ $((part * 1000)) -le $((full * 315)) ] ||
  fail "at 30 %: peak $part against $full at 100 %, $part_sounding seconds sounding"
[ "$none" -eq 0 ] || fail "at 0 %: peak $none, not silence"

if [ $failures -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all live volume checks passed"
