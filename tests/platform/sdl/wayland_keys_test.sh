#!/usr/bin/env bash
# Keys typed on a Wayland compositor's keyboard (weston's, its x11 back end on an Xvfb of the
# test's own) reach the show's own window natively and are read as the PC keyboard gives them:
# letters with and without Shift, Ctrl and the left Alt, a shifted digit in the layout's text,
# function and cursor keys; a key held down repeats at the compositor's rate; Alt+Enter switches
# to full screen and back without reaching the show; Escape ends the show with status 0. Read from the show's trace. Skips (status 77) only without Xvfb or weston.
#
# Usage: wayland_keys_test.sh VELDORIN DATA_WRITER
set -u
veldorin=$(realpath "$1")
write_data=$(realpath "$2")

here=$(dirname "$(realpath "$0")")
. "$here/x_session.sh"
. "$here/weston_session.sh"

mkdir "$work/data"
"$write_data" "$work/data" || { echo "FAIL: cannot write the data files"; exit 1; }

# The codes of the keys the show read, one JSON array a line, from its trace (a line still being
# written is left for the next look).
keys_read() {
  python3 -c '
import json, sys
for line in open(sys.argv[1]):
    try:
        event = json.loads(line)
    except ValueError:
        break
    if event["ev"] == "key":
        print(json.dumps(event["codes"], separators=(",", ":")))
' "$1" 2>/dev/null
}
# The keys read but the z typed until the window had the keyboard.
typed_read() { keys_read "$work/trace.jsonl" | grep -v '^\[122\]$'; }
# Waits up to $1 seconds for the show to have read $2 keys of those.
wait_keys() {
  for _ in $(seq $(($1 * 4))); do
    [ "$(typed_read | grep -c .)" -ge "$2" ] && return 0
    sleep 0.25
  done
  return 1
}

start_weston 800 600 || exit 1
# The trace is read while the show runs, so it goes through a FIFO, which the show writes
# directly (a file takes its name only when the show ends).
mkfifo "$work/trace.fifo"
cat "$work/trace.fifo" >"$work/trace.jsonl" &
trace_copy_pid=$!
(cd "$work/data" && exec env SDL_VIDEODRIVER=wayland ASAN_OPTIONS=fast_unwind_on_malloc=0 \
  "$veldorin" --mute --trace "$work/trace.fifo" </dev/null >"$work/out" 2>"$work/err") &
show_pid=$!
for _ in $(seq 600); do
  [ -n "$(shown_window)" ] && break
  sleep 0.1
done
[ -n "$(shown_window)" ] || fail "the show's window never appeared: $(tail -n 5 "$work/err")"

# Typed through the X server's keyboard (XTEST) into weston's focused output: keys sent to a
# window alone would carry their modifiers in the event only, which weston does not read.
xdotool windowfocus --sync "$output" 2>/dev/null || xdotool windowfocus "$output"
# The window has the keyboard once a key typed is read: a z every 2 s until then (the first may
# come before weston has given the new window the focus).
focused=""
for _ in $(seq 30); do
  xdotool key z
  for _ in $(seq 8); do
    keys_read "$work/trace.jsonl" | grep -q . && { focused=yes; break 2; }
    sleep 0.25
  done
done
[ -n "$focused" ] || fail "no key typed reached the show in 60 s"
# What each key typed gives the buffer: the character code, or 0 and the PC's scan code.
cases=(
  "a [97]"
  "shift+a [65]"
  "ctrl+b [2]"
  "alt+c [0,46]"
  "shift+1 [33]"
  "space [32]"
  "F1 [0,59]"
  "Left [0,75]"
  "Return [13]"
)
expected=""
for case in "${cases[@]}"; do
  read -r key codes <<<"$case"
  xdotool key --delay 60 "$key"
  expected+="$codes"$'\n'
done
wait_keys 60 "${#cases[@]}" || fail "the show read only $(typed_read | grep -c .) of ${#cases[@]} keys"
got=$(typed_read | head -n "${#cases[@]}")
if [ "$got"$'\n' != "$expected" ]; then
  fail "keys read differ from the PC keyboard's:"
  diff <(printf '%s' "$expected") <(printf '%s\n' "$got")
fi

# Held for 1.5 s, past weston's repeat delay (400 ms) at 40 a second: the buffer of 15 fills.
xdotool keydown x
sleep 1.5
xdotool keyup x
repeats_read() { typed_read | tail -n +$((${#cases[@]} + 1)) | grep -c '^\[120\]$'; }
wait_keys 90 $((${#cases[@]} + 15)) || fail "a key held for 1.5 s gave only $(repeats_read) keys read"
[ "$(repeats_read)" -ge 15 ] || fail "a key held for 1.5 s gave $(repeats_read) x keys, not 15"

# Alt+Enter (the left Alt) takes the window to full screen and back, and is no key of the show's.
wait_shown() {  # up to $1 seconds for the show's window to be (or, with "!", not to be) $2
  local want=$2 negate=${3:-}
  for _ in $(seq $(($1 * 10))); do
    place=$(shown_window)
    if [ -n "$negate" ]; then [ -n "$place" ] && [ "$place" != "$want" ] && return 0
    else [ "$place" = "$want" ] && return 0; fi
    sleep 0.1
  done
  return 1
}
before_toggle=$(typed_read | grep -c .)
windowed=$(shown_window)
xdotool key alt+Return
wait_shown 10 "0 0 $output_width $output_height" ||
  fail "Alt+Enter did not take the window ($windowed) to full screen (${place:-nothing})"
xdotool key alt+Return
wait_shown 10 "0 0 $output_width $output_height" not ||
  fail "Alt+Enter again did not leave the full screen"
# An m typed after it is the next key the show reads.
xdotool key m
wait_keys 60 $((before_toggle + 1)) || fail "the m typed after Alt+Enter was not read"
[ "$(typed_read | tail -n +$((before_toggle + 1)) | tr '\n' ' ')" = "[109] " ] ||
  fail "Alt+Enter reached the show as a key: $(typed_read | tail -n +$((before_toggle + 1)) | tr '\n' ' ')"

xdotool key --window "$output" Escape
finish_show 20
status=$?
[ $status -eq 0 ] || fail "Escape ended the show with status $status: $(tail -n 20 "$work/err")"
stop_weston

if [ $failures -gt 0 ]; then
  echo "standard error of the show:"
  cat "$work/err"
  exit 1
fi
echo "PASS"
