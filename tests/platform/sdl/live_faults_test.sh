#!/usr/bin/env bash
# The real show in a real X server, under the faults it must live through: the signals that ask it
# to end, a sound device that is missing, cannot be opened or goes away while the show plays.
# Skips (status 77) only without Xvfb.
#
# Usage: live_faults_test.sh VELDORIN DATA_WRITER
set -u
veldorin=$(realpath "$1")
write_data=$(realpath "$2")

here=$(dirname "$(realpath "$0")")
. "$here/x_session.sh"

mkdir "$work/data" "$work/nopictures"
"$write_data" "$work/data" || { echo "FAIL: cannot write the data files"; exit 1; }
cp "$work/data"/VELDV*.PAL "$work/nopictures"/

# Starts the show in the data folder, standard input /dev/null. A shell starts a program in the
# background with interrupts ignored; the show is started with them at their default, as from a
# terminal.
start_show() {
  (cd "$work/data" && exec env --default-signal=INT "$veldorin" </dev/null >"$work/out" 2>"$work/err") &
  show_pid=$!
}

# The show's own lines on standard error (a sanitizer build adds its statistics after them).
show_lines() {
  grep -c '^veldorin: ' "$work/err"
}

# Waits up to 60 s (a busy machine) for a line matching $1 on the show's standard error.
wait_for_err() {
  for _ in $(seq 600); do
    grep -q "$1" "$work/err" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# 1. Each ending signal ends the show in its order, and the show then ends by that signal (a
#    shell sees 128 + its number), with nothing on standard output or error.
for sig in INT TERM HUP; do
  echo "-- SIG$sig with the window open"
  start_show
  if id=$(find_window); then
    kill -s "$sig" "$show_pid"
    finish_show 30
    status=$?
    [ $status -eq $((128 + $(kill -l "$sig"))) ] || fail "SIG$sig ended the show with status $status"
    [ -s "$work/out" ] && fail "SIG$sig wrote a report: $(cat "$work/out")"
    [ "$(show_lines)" -eq 0 ] || fail "SIG$sig: $(cat "$work/err")"
  else
    fail "no window appeared for SIG$sig"
    cat "$work/err"
    finish_show 1
  fi
done

# Runs the show without its pictures in a terminal that script gives it, kept open by a FIFO with
# nothing in it, so that the fatal report asks for a key; the shell inside notes the terminal's
# modes before and after, and the show's status. Once the prompt has changed the terminal's modes,
# runs "$@" (with the show's process id in $prompt_pid), and waits for the show to end.
mkfifo "$work/terminal_in"
exec 4<>"$work/terminal_in"
at_prompt() {
  rm -f "$work/before" "$work/after" "$work/pid" "$work/status" "$work/tty"
  inner='stty -g >"$W/before"
tty >"$W/tty"
env --default-signal=INT "$V" </dev/tty >/dev/tty 2>"$W/err" &
echo $! >"$W/pid"
wait $!
echo $? >"$W/status"
stty -g >"$W/after"'
  (cd "$work/nopictures" && W="$work" V="$veldorin" exec script -qec "sh -c '$inner'" /dev/null \
    <"$work/terminal_in" >"$work/out" 2>&1) &
  show_pid=$!
  local prompting=no
  for _ in $(seq 600); do
    if [ -s "$work/pid" ] && [ -s "$work/tty" ] && [ -s "$work/before" ] &&
      grep -q "Hit any key to return to system" "$work/out" 2>/dev/null &&
      [ "$(stty -F "$(cat "$work/tty")" -g 2>/dev/null)" != "$(cat "$work/before")" ]; then
      prompting=yes
      break
    fi
    sleep 0.1
  done
  if [ $prompting = no ]; then
    fail "no key prompt at the terminal: $(cat "$work/out")"
    finish_show 1
    return 1
  fi
  prompt_pid=$(cat "$work/pid")
  "$@"
  finish_show 30
  prompt_status=$(cat "$work/status" 2>/dev/null)
  if [ ! -s "$work/after" ] || ! cmp -s "$work/before" "$work/after"; then
    fail "the terminal was left changed: $(cat "$work/before") / $(cat "$work/after" 2>/dev/null)"
  fi
  return 0
}

# 2. At the fatal report's key prompt the terminal delivers keys without echo; a signal that ends
#    the show there leaves the terminal in the modes it had.
for sig in INT TERM HUP; do
  echo "-- SIG$sig at the key prompt"
  if at_prompt eval 'kill -s "$sig" "$prompt_pid"'; then
    [ "$prompt_status" = $((128 + $(kill -l "$sig"))) ] ||
      fail "SIG$sig at the prompt ended the show with status ${prompt_status:-none}"
  fi
done

# 3. A hang-up that whoever started the show ignores (nohup) stays ignored: of a hang-up and then a
#    termination request, only the second counts.
echo "-- an ignored hang-up"
(cd "$work/data" && trap '' HUP && exec "$veldorin" </dev/null >"$work/out" 2>"$work/err") &
show_pid=$!
if id=$(find_window); then
  kill -s HUP "$show_pid"
  kill -s TERM "$show_pid"
  finish_show 30
  status=$?
  [ $status -eq 143 ] || fail "with hang-ups ignored, the show ended with status $status"
else
  fail "no window appeared for the ignored hang-up"
  finish_show 1
fi

# 4. Without a sound device the show runs in silence and says so in one line; it ends as ever.
check_silent_show() {  # what, pattern of the one line on standard error
  if id=$(find_window); then
    wait_for_err "$2" || fail "$1: no line saying so: $(cat "$work/err")"
    xdotool key --window "$id" Escape
    finish_show 30
    status=$?
    [ $status -eq 0 ] || fail "$1: Escape ended the show with status $status"
    lines=$(show_lines)
    [ "$lines" -eq 1 ] || fail "$1: $lines lines on standard error: $(cat "$work/err")"
    [ -s "$work/out" ] && fail "$1: a report: $(cat "$work/out")"
  else
    fail "$1: no window appeared"
    cat "$work/err"
    finish_show 1
  fi
}

echo "-- a sound driver that does not exist"
SDL_AUDIODRIVER=nosuchdriver start_show
check_silent_show "a driver that does not exist" "^veldorin: no sound (.*); the show goes on in silence$"

echo "-- a sound device that cannot be opened"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/no/such/folder/sound" start_show
check_silent_show "a device that cannot be opened" "^veldorin: no sound (.*); the show goes on in silence$"

# 5. A sound device that goes away while it plays: SDL's file driver writes the sound into a pipe
#    whose reader leaves after half a second of it. The show goes on in silence, and its clock,
#    which never depends on the sound card, keeps it answering the keys.
echo "-- a sound device that goes away"
mkfifo "$work/sound"
head -c 48000 "$work/sound" >/dev/null &
reader_pid=$!
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound" start_show
check_silent_show "a device that goes away" "^veldorin: the sound device was lost; the show goes on in silence$"
wait "$reader_pid" 2>/dev/null

# 6. The window system goes away (its server ends): the show ends at once with status 0 and says
#    so in one line, also at the key prompt, where the terminal gets its modes back. A server of
#    its own for each, as this one is killed.
own_server() {
  rm -f "$work/own_display"
  Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$work/own_display" 2>/dev/null &
  own_xvfb_pid=$!
  for _ in $(seq 600); do
    [ -s "$work/own_display" ] && break
    sleep 0.1
  done
  [ -s "$work/own_display" ] || { fail "a second Xvfb did not start"; return 1; }
  DISPLAY=":$(cat "$work/own_display")"
}
end_server() {
  kill "$own_xvfb_pid" 2>/dev/null
  wait "$own_xvfb_pid" 2>/dev/null
}
own_xvfb_pid=""
trap 'kill "$own_xvfb_pid" 2>/dev/null; cleanup' EXIT
lost_line="^veldorin: the connection to the window system was lost; the show ends$"

echo "-- the window system goes away"
if own_server; then
  start_show
  if id=$(find_window); then
    end_server
    finish_show 30
    status=$?
    [ $status -eq 0 ] || fail "without its window system the show ended with status $status"
    grep -q "$lost_line" "$work/err" || fail "no line saying the window system went: $(cat "$work/err")"
    lines=$(show_lines)
    [ "$lines" -eq 1 ] || fail "without its window system, $lines lines on standard error: $(cat "$work/err")"
  else
    fail "no window appeared on the second server"
    finish_show 1
  fi
  end_server
fi

echo "-- the window system goes away at the key prompt"
if own_server; then
  if at_prompt end_server; then
    [ "$prompt_status" = 0 ] ||
      fail "without its window system at the prompt the show ended with status ${prompt_status:-none}"
    grep -q "$lost_line" "$work/err" || fail "no line saying the window system went: $(cat "$work/err")"
  fi
  end_server
fi
exec 4>&-

if [ $failures -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all live fault checks passed"
