# Shared by the live host's end-to-end tests: an X server of their own, and the means to find the
# show's window and wait for the show to end. Sourced; sets `work` (a scratch folder removed on
# exit), DISPLAY and `show_pid` (the show started last). Exits 77 (skipped) only without Xvfb.

if ! command -v Xvfb >/dev/null 2>&1; then
  echo "Xvfb is not installed: skipped"
  exit 77
fi
for tool in xdotool xwd convert; do
  command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is not installed"; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=""
show_pid=""
cleanup() {
  [ -n "$show_pid" ] && kill "$show_pid" 2>/dev/null
  # A copy of a trace through a FIFO waits for a writer that may never come.
  [ -n "${trace_copy_pid:-}" ] && kill "$trace_copy_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# A server of our own, on whatever display number is free: one screen of 1280 x 1024, or the
# screens and options a test sets in `xvfb_screens` before it sources this.
# shellcheck disable=SC2086
Xvfb -displayfd 3 ${xvfb_screens:--screen 0 1280x1024x24} -nolisten tcp 3>"$work/display" \
  2>"$work/xvfb.log" &
xvfb_pid=$!
# It writes its display number once it takes connections; a loaded machine may take a while.
for _ in $(seq 600); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  echo "FAIL: Xvfb did not start"
  cat "$work/xvfb.log"
  exit 1
fi
export DISPLAY=":$(cat "$work/display")"
# No sound card here: the dummy device still runs the sound output at the card's pace.
export SDL_AUDIODRIVER=dummy

# The show's exit status, or 124 when it has not ended within $1 seconds (it is then stopped).
finish_show() {
  local status=124
  for _ in $(seq $(($1 * 10))); do
    if ! kill -0 "$show_pid" 2>/dev/null; then
      wait "$show_pid"
      status=$?
      break
    fi
    sleep 0.1
  done
  if [ $status -eq 124 ]; then
    # A show that hangs may not answer the polite signal either.
    kill "$show_pid" 2>/dev/null
    sleep 1
    kill -9 "$show_pid" 2>/dev/null
    wait "$show_pid" 2>/dev/null
  fi
  show_pid=""
  return $status
}

# The id of the show's visible window, waiting up to 60 s for it (a machine busy with every other
# test may take long to start a program; a show that never opens one still fails here).
find_window() {
  for _ in $(seq 600); do
    local id
    id=$(xdotool search --onlyvisible --name '^Veldorin$' 2>/dev/null | head -n 1)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

window_size() {  # prints "WIDTH HEIGHT"
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$WIDTH $HEIGHT"
}

