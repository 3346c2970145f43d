#!/usr/bin/env bash
# The show heard through a real sound server of the test's own, as a viewer's desktop plays it: a
# null sink whose monitor is recorded while the live show plays into it, compared with the render
# tool's sound of the same show by veldorin-heard-sound-check. The whole show is played, and
# stopped three times (kill -STOP, then -CONT after 0.5, 3 and 20 s): every onset at its place
# within 1 ms, every 0.5 s window the rendered one, the sound back within 50 ms of each resume,
# at most one sound_resync for each stop, and every trace event at the render tool's cycle.
# With `gone`, the server is killed a few seconds into the show instead: the show says so once
# and goes on in silence, its trace the render tool's.
#
# Usage: real_sound_test.sh SERVER PERIODS_SHOW DATA_WRITER RENDER CHECK
#   SERVER: pulseaudio (the show's own stream to the server, which SDL_AUDIODRIVER=pulseaudio
#   names), pipewire (SDL's pipewire driver, as the show chooses it there), pipewire-pulse (the
#   show's own stream through PipeWire's server of that protocol), or gone (pulseaudio, killed
#   mid-show). PERIODS_SHOW: bench/live's veldorin-periods-show, the show as veldorin runs it with
#   the sound card's periods written down. With MEASURE=FILE (and disk for SDL's disk
#   driver) a whole show without stops, for bench/live/sound_servers.sh. Skips (status 77) only
#   without Xvfb.
set -u
server=$1
veldorin=$(realpath "$2")
write_data=$(realpath "$3")
render=$(realpath "$4")
check=$(realpath "$5")

here=$(dirname "$(realpath "$0")")
. "$here/x_session.sh"
# The trace read as JSON, never searched as text.
trace() { python3 "$here/../../../scripts/trace_events.py" "$@"; }

case $server in
  disk) needs="" ;;
  pulseaudio | gone) needs="pulseaudio pactl parecord" ;;
  pipewire | pipewire-pulse) needs="pipewire wireplumber pipewire-pulse pactl parecord pw-dump dbus-daemon" ;;
  *) echo "FAIL: unknown server $server"; exit 1 ;;
esac
for tool in $needs; do
  command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is not installed"; exit 1; }
done

. "$here/sound_session.sh"
mkdir "$work/data"

if [ "$server" = disk ]; then
  :
elif [ "$server" = pipewire ] || [ "$server" = pipewire-pulse ]; then
  start_server dbus dbus-daemon --session --nofork --address="unix:path=$work/bus"
  export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/bus
  for _ in $(seq 100); do [ -S "$work/bus" ] && break; sleep 0.1; done
  start_server pipewire pipewire
  start_server wireplumber wireplumber
  start_server pipewire-pulse pipewire-pulse
else
  start_pulseaudio
fi
if [ "$server" != disk ] && ! server_answers; then
  echo "FAIL: the $server server did not start"
  tail -n 5 "$work"/*.log
  exit 1
fi
if [ "$server" = pipewire ] || [ "$server" = pipewire-pulse ]; then
  pactl load-module module-null-sink sink_name=show_sink rate=48000 channels=1 >/dev/null ||
    { echo "FAIL: no null sink"; exit 1; }
  pactl set-default-sink show_sink
fi

"$write_data" "$work/data" || { echo "FAIL: cannot write the data files"; exit 1; }
"$render" --dir "$work/data" --wav "$work/show.wav" --trace "$work/virtual" ||
  { echo "FAIL: the render tool did not run"; exit 1; }

# The recorder first, until its file grows: a new stream may take the server a moment. A
# measured show has none: it would cost the server.
if [ "$server" = disk ] || [ -n "${MEASURE:-}" ]; then parecord() { :; }; fi
parecord --latency-msec=20 --device=show_sink.monitor --channels=1 --rate=48000 --format=s16le \
  --file-format=wav "$work/heard.wav" 2>"$work/parecord.log" &
record_pid=$!
for _ in $(seq 100); do
  [ "$server" = disk ] || [ -n "${MEASURE:-}" ] && break
  [ "$(stat -c %s "$work/heard.wav" 2>/dev/null || echo 0)" -gt 9600 ] && break
  sleep 0.1
done

stops="0.5 3 20"
# The least and the median correlation of the 0.5 s windows each path holds. Measured alone on a
# quiet machine, the card clock follower learning the pace over six seconds once settled: least
# 0.997 to 0.998 on each path, median 0.99997, 245 to 248 windows of about 248 at 0.999 or more.
# The least windows keep the pace flat to a part in a million: what is left there is the
# checker's whole lag jumping by one period of a steady tone. The floors leave room for a late
# wake or two of the card's thread (through PipeWire's driver one request was seen 3.5 ms late)
# and for the show's first second under the sanitizers, where a new PulseAudio stream's first
# requests come unevenly (0.987 there in the ASan build); the old follower's swings of pitch
# (0.94) still fail them.
# On a PipeWire desktop the show takes PipeWire's own driver unless SDL_AUDIODRIVER names another.
case $server in
  disk) export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null ;;
  pipewire) unset SDL_AUDIODRIVER; least=0.96 median=0.9995 ;;
  # After a stop of 20 s PipeWire's PulseAudio server has been seen to lose its place in the
  # stream a while later (tones missing for seconds, no sound_resync): that path is stopped for
  # 0.5 and 3 s only.
  pipewire-pulse) export SDL_AUDIODRIVER=pulseaudio; least=0.96 median=0.9995 stops="0.5 3" ;;
  *) export SDL_AUDIODRIVER=pulseaudio; least=0.96 median=0.9995 ;;
esac
(exec "$veldorin" --periods "$work/periods" --data "$work/data" \
  --trace "$work/live" </dev/null >"$work/out" 2>"$work/err") &
show_pid=$!

if [ -n "${MEASURE:-}" ]; then
  # For the benchmark (bench/live/sound_servers.sh): a whole show without stops, the sound
  # thread's wakes and the processor time of the show and of the server's processes, from 5 s in
  # to 5 s before its end.
  thread_switches() {
    local t
    for t in /proc/"$show_pid"/task/*; do
      # SDL's thread of the playing device (SDLAudioP and its number), whichever driver runs it,
      # or the show's own stream's to a PulseAudio server (sound).
      case "$(cat "$t/comm" 2>/dev/null)" in SDLAudioP[0-9]* | sound) ;; *) continue ;; esac
      awk '/^voluntary_ctxt|^nonvoluntary_ctxt/ { n += $2 } END { print n }' "$t/status"
    done
  }
  ticks() { for pid in "$@"; do awk '{ print $14 + $15 }' "/proc/$pid/stat"; done | awk '{ n += $1 } END { print n + 0 }'; }
  sleep 5
  w0=$(thread_switches); p0=$(ticks "$show_pid"); s0=$(ticks "${server_pids[@]}"); t0=$(date +%s.%N)
  sleep 123
  w1=$(thread_switches); p1=$(ticks "$show_pid"); s1=$(ticks "${server_pids[@]}"); t1=$(date +%s.%N)
  finish_show 60
  hz=$(getconf CLK_TCK)
  awk -v w="$((w1 - w0))" -v p="$((p1 - p0))" -v s="$((s1 - s0))" -v t0="$t0" -v t1="$t1" -v hz="$hz" \
    -v name="$server" 'BEGIN { e = t1 - t0; printf "figures %s wakes_per_s %.1f process_cpu %.3f server_cpu %.3f\n", name, w / e, 100 * p / hz / e, 100 * s / hz / e }' |
    tee "$MEASURE"
  exit 0
fi

if [ "$server" = gone ]; then
  sleep 8
  kill -9 "${server_pids[@]}"
  wait "${server_pids[@]}" 2>/dev/null
  server_pids=()
  sleep 6
  kill -0 "$show_pid" 2>/dev/null || fail "the show ended with its sound server"
  # Ended as a viewer would, at once.
  kill "$show_pid"
  finish_show 30
  lost=$(grep -c "the sound device was lost; the show goes on in silence" "$work/err")
  [ "$lost" = 1 ] || fail "the lost server was told $lost times: $(cat "$work/err")"
  [ "$(grep -vc "the sound device was lost" "$work/err")" = 0 ] ||
    fail "the show said more: $(cat "$work/err")"
  events() {
    trace events "$1" --drop t,wall --except ev=resync --except ev=sound_resync --except ev=exit \
      "${@:2}"
  }
  # The show's own end, asked by the signal, is not the render tool's.
  events "$work/live" --before name=end_show >"$work/live_events"
  lines=$(wc -l <"$work/live_events")
  # Some 14 s of the show: its events go on well past the loss.
  last=$(trace field "$work/live" t | tail -n 1)
  awk -v t="$last" 'BEGIN { exit !(t > 12) }' || fail "the show's trace stops at $last s"
  head -n "$lines" <(events "$work/virtual") >"$work/virtual_events"
  cmp -s "$work/virtual_events" "$work/live_events" ||
    fail "the show's events differ from the render tool's after the loss: $(diff "$work/live_events" "$work/virtual_events" | head -n 4)"
else
  # Stops in three places of the show, counted from its start.
  sleep 5
  if [ "$server" = pipewire ]; then
    # Left to choose, the show plays through PipeWire's own driver, in quanta of 1024 samples.
    pw-dump 2>/dev/null | grep -q '"node.latency": "1024/48000"' ||
      fail "the show does not play through PipeWire's own driver: $(pw-dump 2>/dev/null | grep '"node.latency"')"
  fi
  sleep 15
  for pause in $stops; do
    kill -STOP "$show_pid"
    sleep "$pause"
    kill -CONT "$show_pid"
    sleep 15
  done
  finish_show 300
  status=$?
  [ $status -eq 0 ] || fail "the show ended with status $status: $(cat "$work/err")"
  [ -s "$work/err" ] && fail "the show said: $(cat "$work/err")"
  sleep 0.5
  kill -INT "$record_pid"
  wait "$record_pid"
  record_pid=""

  holds=$(trace count "$work/live" ev=resync)
  [ "$holds" = "$(echo $stops | wc -w)" ] || fail "$holds hold-ups of the time base for the stops of $stops s"
  events() { trace events "$1" --drop t,wall --except ev=resync --except ev=sound_resync; }
  cmp -s <(events "$work/live") <(events "$work/virtual") ||
    fail "the live show's events differ from the render tool's: $(diff <(events "$work/live") <(events "$work/virtual") | head -n 4)"

  # The sound is checked from the card's first request on (the server starts the stream).
  first_ask=$(awk '!/^#/ { print $1; exit }' "$work/periods")
  from=$(awk -v c="${first_ask:-0}" 'BEGIN { printf "%.3f", c / 1193180 + 0.1 }')
  awk -v f="$from" 'BEGIN { exit !(f < 3) }' || fail "the sound card first asked only at $from s"
  echo "-- through $server (SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-unset}), checked from $from s"
  "$check" --rendered "$work/show.wav" --heard "$work/heard.wav" --trace "$work/live" \
    --from "$from" --correlation "$least" --median "$median" >"$work/check"
  [ $? -eq 0 ] || fail "what the server played is not the show"
  cat "$work/check"
  [ -n "${KEEP_HEARD:-}" ] && cp "$work/heard.wav" "$work/live" "$work/periods" "$KEEP_HEARD/"
fi

if [ $failures -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all real sound checks through $server passed"
