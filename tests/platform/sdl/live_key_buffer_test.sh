#!/usr/bin/env bash
# The live show's keyboard buffer in a real X server: keys typed into the window wait in a
# buffer of 15, as the render tool's scripted keys do. 14 keys and an Escape typed at once are
# all read and the Escape ends the show; 20 keys and an Escape fill the buffer, the last 5 and
# the Escape are lost, and the show reads its 15 keys and goes on. Skips (status 77) only without
# Xvfb.
#
# Usage: live_key_buffer_test.sh VELDORIN DATA_WRITER
set -u
veldorin=$(realpath "$1")
write_data=$(realpath "$2")

here=$(dirname "$(realpath "$0")")
. "$here/x_session.sh"

mkdir "$work/data"
"$write_data" "$work/data" || { echo "FAIL: cannot write the data files"; exit 1; }

# The codes of the keys the show read, one JSON array a line, from its trace.
keys_read() {
  python3 -c '
import json, sys
for line in open(sys.argv[1]):
    event = json.loads(line)
    if event["ev"] == "key":
        print(json.dumps(event["codes"], separators=(",", ":")))
' "$1"
}

# Waits up to $2 seconds for the trace $1 to hold 15 keys read and a scene begun after the last
# of them: the show has looked for a key again since (it reads one at each step of a fade and at
# each Escape check before a scene), so an Escape still in the buffer would have been read.
wait_past_fifteen_keys() {
  for _ in $(seq $(($2 * 2))); do
    python3 -c '
import json, sys
keys, scene_after = 0, False
for line in open(sys.argv[1]):
    try:
        event = json.loads(line)
    except ValueError:
        break  # a line still being written
    if event["ev"] == "key":
        keys += 1
        scene_after = False
    elif event["ev"] == "scene" and keys >= 15:
        scene_after = True
sys.exit(0 if scene_after else 1)
' "$1" 2>/dev/null && return 0
    sleep 0.5
  done
  return 1
}

# Waits for the copy of the trace to end with the show's (a show that never opened it leaves the
# copy waiting for a writer: it is stopped).
end_trace_copy() {
  for _ in $(seq 50); do
    kill -0 "$trace_copy_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$trace_copy_pid" 2>/dev/null
  wait "$trace_copy_pid" 2>/dev/null
}

# Starts the show, types $1 letters and an Escape into its window at once, and leaves show_pid and
# id set.
start_and_type() {
  # The trace is followed while the show runs, so it goes through a FIFO, which the show writes
  # directly (a file takes its name only when the show ends).
  rm -f "$work/trace.jsonl" "$work/trace.fifo"
  mkfifo "$work/trace.fifo"
  cat "$work/trace.fifo" >"$work/trace.jsonl" &
  trace_copy_pid=$!
  (cd "$work/data" && exec "$veldorin" --mute --trace "$work/trace.fifo" </dev/null \
     >"$work/out" 2>"$work/err") &
  show_pid=$!
  id=$(find_window) || return 1
  local keys=()
  for _ in $(seq "$1"); do keys+=(a); done
  xdotool key --window "$id" --delay 5 "${keys[@]}" Escape
}

echo "-- 14 keys and an Escape: all kept, the Escape ends the show"
if start_and_type 14; then
  finish_show 120
  status=$?
  end_trace_copy
  [ $status -eq 0 ] || fail "the show ended with status $status"
  read_keys=$(keys_read "$work/trace.jsonl")
  count=$(printf '%s\n' "$read_keys" | grep -c .)
  [ "$count" -eq 15 ] || fail "the show read $count keys, not 15: $read_keys"
  [ "$(printf '%s\n' "$read_keys" | tail -n 1)" = "[27]" ] || fail "the last key read is not Escape"
  grep -q '"name":"run_finale"' "$work/trace.jsonl" && fail "the Escape did not end the show"
else
  fail "no window appeared"
  cat "$work/err"
  finish_show 1
  end_trace_copy
fi

echo "-- 20 keys and an Escape: 15 kept, the rest and the Escape lost"
if start_and_type 20; then
  wait_past_fifteen_keys "$work/trace.jsonl" 120 || fail "the show did not read 15 keys and go on"
  kill -0 "$show_pid" 2>/dev/null || fail "the show ended: the lost Escape was read"
  xdotool windowclose "$id"
  finish_show 30
  status=$?
  end_trace_copy
  [ $status -eq 0 ] || fail "closing the window ended the show with status $status"
  read_keys=$(keys_read "$work/trace.jsonl")
  count=$(printf '%s\n' "$read_keys" | grep -c .)
  [ "$count" -eq 15 ] || fail "the show read $count keys, not 15: $read_keys"
  printf '%s\n' "$read_keys" | grep -q '^\[27\]$' && fail "the show read the Escape"
else
  fail "no window appeared"
  cat "$work/err"
  finish_show 1
  end_trace_copy
fi

if [ $failures -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all live key buffer checks passed"
