#!/usr/bin/env bash
# The live show on the wall all evening: `--loop --fullscreen` with its keys from a pipe. The show
# covers the screen and its pointer hides while still; when the first show ends by itself the
# second starts from its very beginning in the same window, as a new process would have it (the
# same events at the same cycles as the render tool's show started at its time of day), and an
# Escape written into the pipe ends it with status 0. Takes a whole show and a few seconds; skips
# (status 77) only without Xvfb.
#
# Usage: live_loop_test.sh VELDORIN DATA_WRITER RENDER
set -u
veldorin=$(realpath "$1")
write_data=$(realpath "$2")
render=$(realpath "$3")

here=$(dirname "$(realpath "$0")")
. "$here/x_session.sh"

mkdir "$work/data"
"$write_data" "$work/data" || { echo "FAIL: cannot write the data files"; exit 1; }
"$render" --dir "$work/data" --quiet --snapshot 8="$work/faded.png" ||
  { echo "FAIL: the render tool made no frames"; exit 1; }

# The keys: a FIFO held open here, so that the show sees no end of its input until we close it.
mkfifo "$work/keys"
exec 4<>"$work/keys"
# The trace is followed while the show runs: through a FIFO, which the show writes directly (a
# file takes the trace only once the show has ended).
mkfifo "$work/trace.fifo"
cat "$work/trace.fifo" >"$work/trace" &
trace_reader=$!
(cd "$work/data" && exec "$veldorin" --loop --fullscreen --trace "$work/trace.fifo" <"$work/keys" \
  >"$work/out" 2>"$work/err") &
show_pid=$!

pointer() { python3 "$here/pointer_shown.py"; }

# The window's picture, taken at the centre of each screen pixel, as a 320 x 200 PNG in $2.
screen_pixels() {
  local size w h pw ph
  size=$(window_size "$1")
  w=${size% *}
  h=${size#* }
  if [ $((w * 3)) -ge $((h * 4)) ]; then ph=$h pw=$(((h * 4 + 1) / 3)); else pw=$w ph=$(((w * 3 + 2) / 4)); fi
  xwd -id "$1" -silent >"$work/shot.xwd" 2>/dev/null &&
    convert "$work/shot.xwd" -crop "${pw}x${ph}+$(((w - pw) / 2))+$(((h - ph) / 2))" +repage \
      -filter point -resize '320x200!' "$2" 2>/dev/null
}
# True once the window shows the render tool's frame 8 s into a show (the band faded in); looks
# for up to $2 seconds.
shows_faded_band() {
  local differ=""
  for _ in $(seq $(($2 * 4))); do
    if screen_pixels "$1" "$work/centres.png"; then
      differ=$(compare -metric AE "$work/centres.png" "$work/faded.png" null: 2>&1)
      [ "$differ" = 0 ] && return 0
    fi
    sleep 0.25
  done
  echo "$differ screen pixels differ from the render tool's frame"
  return 1
}

# The trace read as JSON, never searched as text.
trace() { python3 "$here/../../../scripts/trace_events.py" "$@"; }
# A trace's events without their moments in seconds, which the render tool's trace has too but
# without the wall clock's.
events() { trace events "$1" --drop t,wall "${@:2}"; }

if id=$(find_window); then
  echo "-- the full screen and its pointer"
  for _ in $(seq 50); do
    [ "$(window_size "$id")" = "1280 1024" ] && break
    sleep 0.1
  done
  [ "$(window_size "$id")" = "1280 1024" ] ||
    fail "--fullscreen opened the window at $(window_size "$id"), not the screen's 1280 1024"
  xdotool mousemove 640 512
  sleep 3
  [ "$(pointer)" = hidden ] || fail "in full screen the pointer is $(pointer) while it stands still"
  xdotool mousemove 700 600
  sleep 0.5
  [ "$(pointer)" = shown ] || fail "in full screen the pointer is $(pointer) just after it moved"
  sleep 2.5
  [ "$(pointer)" = hidden ] || fail "the pointer is $(pointer) 3 s after it last moved"

  echo "-- the first show, then the second from its beginning"
  shows_faded_band "$id" 30 || fail "the first show does not show the band after its fade-in"
  for _ in $(seq 1800); do
    trace has "$work/trace" ev=run 2>/dev/null && break
    kill -0 "$show_pid" 2>/dev/null || break
    sleep 0.1
  done
  if trace has "$work/trace" ev=run 2>/dev/null; then
    # The first show's last picture (the caption) is still there as the second begins.
    screen_pixels "$id" "$work/seam.png"
    [ "$(compare -metric AE "$work/seam.png" "$work/faded.png" null: 2>&1)" = 0 ] &&
      fail "at the end of the first show the window already shows the band"
    shows_faded_band "$id" 30 || fail "the second show does not show the band after its fade-in"
    [ "$(window_size "$id")" = "1280 1024" ] || fail "the second show is no longer in full screen"
    [ "$(xdotool search --onlyvisible --name '^Veldorin$' | wc -l)" -eq 1 ] ||
      fail "the second show opened a window of its own"
  else
    fail "the first show did not start again: $(tail -n 2 "$work/trace" 2>/dev/null)"
  fi
  printf '\033' >&4
  finish_show 10
  status=$?
  [ $status -eq 0 ] || fail "Escape through the pipe ended the looping show with status $status"
else
  fail "no window titled Veldorin appeared"
  cat "$work/err"
  finish_show 1
fi
exec 4>&-
wait "$trace_reader"
[ -s "$work/out" ] && fail "the looping show wrote a report: $(cat "$work/out")"

echo "-- the second show's trace against the render tool's"
runs=$(trace count "$work/trace" ev=run)
[ "$runs" = 1 ] || fail "the trace has $runs run events"
trace has "$work/trace" ev=resync &&
  fail "the show fell behind its output: $(trace events "$work/trace" --from ev=resync | head -n 1)"
run=$(trace events "$work/trace" --from ev=run | head -n 1)
[ "$(trace field "$work/trace" cycle ev=run number=2)" = 0 ] ||
  fail "the second run's event is not at its cycle 0: $run"
hundredths=$(trace field "$work/trace" time_of_day ev=run | grep -xE '[0-9]+')
if [ -n "$hundredths" ]; then
  start=$(printf '%02d:%02d:%02d.%02d' $((hundredths / 360000)) $((hundredths / 6000 % 60)) \
    $((hundredths / 100 % 60)) $((hundredths % 100)))
  "$render" --dir "$work/data" --start-time "$start" --trace "$work/virtual" ||
    fail "the render tool did not run at $start"
  # Everything up to the Escape the second show read: the events from its key on are the
  # Escape's.
  events "$work/trace" --from ev=run --before ev=run --before ev=key | tail -n +2 \
    >"$work/live_events"
  events "$work/virtual" | head -n "$(wc -l <"$work/live_events")" >"$work/virtual_events"
  lines=$(wc -l <"$work/live_events")
  [ "$lines" -ge 20 ] || fail "the second show traced only $lines events before the Escape"
  cmp -s "$work/live_events" "$work/virtual_events" ||
    fail "the second show's events differ from the render tool's at $start: $(diff "$work/live_events" "$work/virtual_events" | head -n 4)"
else
  fail "the run event has no time of day: $run"
fi

if [ $failures -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all live loop checks passed"
