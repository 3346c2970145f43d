#!/usr/bin/env bash
# The show drawn into a window another program made, as a screen saver hands it one: given by
# --window-id or by XSCREENSAVER_WINDOW, the root window too. The picture fills it at 4:3 between
# black bars as in a window of the show's own, follows its new sizes, comes back when uncovered;
# the window is left where and as its owner made it; its destruction ends the show with status 0.
# The keys come from standard input, a terminal too, which is put back as it was. Bad ids are usage
# errors, and a window that is not there is a display that cannot be had. Skips (status 77) only
# without Xvfb.
#
# Usage: foreign_window_test.sh VELDORIN DATA_WRITER TEST_WINDOW [RENDER]
set -u
veldorin=$(realpath "$1")
write_data=$(realpath "$2")
test_window=$(realpath "$3")
render=${4:+$(realpath "$4")}

here=$(dirname "$(realpath "$0")")
. "$here/x_session.sh"
. "$here/picture_checks.sh"

# The test window waits on its standard input, not on the X server: it is ended with the rest.
window_pid=""
trap '[ -n "$window_pid" ] && kill "$window_pid" 2>/dev/null; cleanup' EXIT

mkdir "$work/data"
"$write_data" "$work/data" || { echo "FAIL: cannot write the data files"; exit 1; }
render_frames "$render" "$work/data"

# The test window, WIDTH HEIGHT: sets window (its id) and window_pid; commands go to it with
# window_says.
open_test_window() {
  coproc TEST_WINDOW { exec "$test_window" "$1" "$2"; }
  window_pid=$TEST_WINDOW_PID
  window=""
  read -r -t 30 window <&"${TEST_WINDOW[0]}"
  [ -n "$window" ]
}
window_answer() {  # a command; prints the answer once the window system has carried it out
  local answer=""
  echo "$*" >&"${TEST_WINDOW[1]}"
  read -r -t 10 answer <&"${TEST_WINDOW[0]}"
  echo "$answer"
}
window_says() { [ "$(window_answer "$@")" = ok ]; }
close_test_window() {
  window_says destroy
  wait "$window_pid" 2>/dev/null
}

# The show in the data folder, standard input from $1, the rest of the arguments its own.
start_show() {
  local input=$1
  shift
  (cd "$work/data" && exec "$veldorin" "$@" <"$input" >"$work/out" 2>"$work/err") &
  show_pid=$!
}

# True when the test window is still on the screen at WIDTH HEIGHT where it was made: the show
# neither unmapped, moved nor resized a window that is not its own.
left_as_made() {
  local state
  state=$(window_answer state)
  [ "$state" = "viewable $1 $2 0 0" ] || {
    echo "the test window is $state"
    return 1
  }
}

# True when the bars above and below the picture (a tall window) are black, not the window's own
# white.
bars_above_and_below_black() {
  local size
  size=$(window_size "$1")
  picture_place ${size% *} ${size#* }
  local above below
  above=$(mean_colour "$1" 0 0 "${size% *}" $((py - 2)))
  below=$(mean_colour "$1" 0 $((py + ph + 2)) "${size% *}" $((py - 2)))
  [ -n "$above" ] && [ -n "$below" ] && is_black $above && is_black $below || {
    echo "above: $above, below: $below"
    return 1
  }
}

echo "-- --window-id: a window of another program's"
open_test_window 800 400 || fail "the test window did not open"
start_show /dev/null --window-id "$window"
if shows_band "$window" 30; then
  matches_render "$window" || fail "the window's picture is not the render tool's frame"
  left_as_made 800 400 || fail "the show changed the window it was given"
  window_says size 400 600 || fail "the test window was not resized"
  shows_band "$window" 10 || fail "a tall window does not show the picture at 4:3"
  bars_above_and_below_black "$window" || fail "a tall window's bars are not black"
  matches_render "$window" || fail "a tall window's picture is not the render tool's frame"
  window_says size 1000 500 || fail "the test window was not resized"
  shows_band "$window" 10 || fail "a wide window does not show the picture at 4:3 between black bars"
  matches_render "$window" || fail "a wide window's picture is not the render tool's frame"
  # Covered and uncovered: what the window lost is drawn again though the picture did not change.
  xlogo -geometry 1000x500+0+0 2>/dev/null &
  cover_pid=$!
  xdotool search --sync --onlyvisible --class xlogo >/dev/null 2>&1
  sleep 0.5
  kill "$cover_pid"
  wait "$cover_pid" 2>/dev/null
  shows_band "$window" 10 || fail "uncovered, the window does not show its picture again"
  left_as_made 1000 500 || fail "the show changed the window it was given"
  kill -0 "$show_pid" 2>/dev/null || fail "the show ended before its window was destroyed"
  # Destroyed by its owner: the show ends in order, at once.
  close_test_window
  finish_show 2
  status=$?
  [ $status -eq 0 ] || fail "the window's destruction ended the show with status $status (124: not within 2 s)"
  [ -s "$work/out" ] && fail "the window's destruction wrote a report: $(cat "$work/out")"
  [ -s "$work/err" ] && fail "the window's destruction was told on standard error: $(cat "$work/err")"
else
  fail "the given window does not show the band"
  cat "$work/err"
  finish_show 1
  close_test_window
fi

echo "-- XSCREENSAVER_WINDOW, and Escape on standard input"
open_test_window 640 480 || fail "the test window did not open"
mkfifo "$work/keys"
exec 5<>"$work/keys"
(cd "$work/data" && XSCREENSAVER_WINDOW=$window exec "$veldorin" <"$work/keys" >"$work/out" 2>"$work/err") &
show_pid=$!
if shows_band "$window" 30; then
  matches_render "$window" || fail "the screen saver's window's picture is not the render tool's frame"
  printf '\033' >&5
  finish_show 10
  status=$?
  [ $status -eq 0 ] || fail "Escape on standard input ended the show with status $status"
  [ -s "$work/out" ] && fail "Escape on standard input wrote a report: $(cat "$work/out")"
  # The show ended, the window is its owner's again: the picture is taken from it.
  colour=$(mean_colour "$window" 0 0 640 480)
  [ -n "$colour" ] && is_black $colour || fail "the window shows '$colour' after the show"
  left_as_made 640 480 || fail "the show changed the window it was given"
else
  fail "the window XSCREENSAVER_WINDOW names does not show the band"
  cat "$work/err"
  finish_show 1
fi
exec 5>&-
close_test_window

echo "-- the root window, given before XSCREENSAVER_WINDOW"
root=$("$test_window" root)
exec 5<>"$work/keys"
(cd "$work/data" && XSCREENSAVER_WINDOW=0x1fffff00 exec "$veldorin" --window-id "$root" \
  <"$work/keys" >"$work/out" 2>"$work/err") &
show_pid=$!
if shows_band "$root" 30; then
  matches_render "$root" || fail "the root window's picture is not the render tool's frame"
  xlogo -geometry 300x300+500+400 2>/dev/null &
  cover_pid=$!
  xdotool search --sync --onlyvisible --class xlogo >/dev/null 2>&1
  sleep 0.5
  kill "$cover_pid"
  wait "$cover_pid" 2>/dev/null
  shows_band "$root" 10 || fail "uncovered, the root window does not show its picture again"
  printf '\033' >&5
  finish_show 10
  status=$?
  [ $status -eq 0 ] || fail "Escape ended the show on the root window with status $status"
else
  fail "the root window does not show the band"
  cat "$work/err"
  finish_show 1
fi
exec 5>&-

echo "-- a terminal on standard input gives the keys, and is put back as it was"
# script gives the show a terminal it runs in the foreground of, kept open by a FIFO.
open_test_window 640 480 || fail "the test window did not open"
mkfifo "$work/terminal_in"
for ending in escape interrupt; do
  exec 4<>"$work/terminal_in"
  rm -f "$work/before" "$work/after" "$work/status"
  (cd "$work/data" && exec script -qec "trap : INT; stty -g >'$work/before'; '$veldorin' --window-id $window;
     echo \$? >'$work/status'; stty -g >'$work/after'" /dev/null <"$work/terminal_in" >"$work/out" 2>&1) &
  show_pid=$!
  if shows_band "$window" 30; then
    if [ $ending = escape ]; then printf '\033' >&4; else printf '\003' >&4; fi
    finish_show 10
    want=0
    [ $ending = interrupt ] && want=130
    [ "$(cat "$work/status" 2>/dev/null)" = $want ] ||
      fail "by $ending at the terminal the show ended with status $(cat "$work/status" 2>/dev/null) (want $want)"
    [ -s "$work/before" ] && cmp -s "$work/before" "$work/after" ||
      fail "by $ending the terminal was left as $(cat "$work/after" 2>/dev/null), not $(cat "$work/before" 2>/dev/null)"
  else
    fail "the window shows no band with the show at a terminal"
    cat "$work/out"
    finish_show 1
  fi
  exec 4>&-
done
close_test_window

echo "-- a window that is not there"
# As without a display: the show fails at opening its screen, with the report on standard output
# and one line on standard error.
start_show /dev/null --window-id 0x1fffff00
finish_show 30
status=$?
[ $status -eq 0 ] || fail "without the window the show ended with status $status"
grep -q "Illegal function call" "$work/out" || fail "without the window, no report: $(cat "$work/out")"
[ "$(wc -l <"$work/err")" -eq 1 ] && grep -q "0x1fffff00" "$work/err" ||
  fail "without the window, standard error told: $(cat "$work/err")"

echo "-- ids that name no window"
for id in 0 0x0 abc 12abc -5 0x20000000 536870912 99999999999999999999 ""; do
  "$veldorin" --window-id "$id" </dev/null >"$work/out" 2>"$work/err"
  status=$?
  [ $status -eq 2 ] || fail "--window-id '$id': status $status"
  [ -s "$work/out" ] && fail "--window-id '$id' wrote on standard output"
  head -1 "$work/err" | grep -q "^veldorin: bad window id '.*' for '--window-id' (want a window's id" ||
    fail "--window-id '$id' is told as '$(head -1 "$work/err")'"
  sed -n 2p "$work/err" | grep -q "^usage: veldorin" || fail "--window-id '$id': no usage"
done
XSCREENSAVER_WINDOW=nothing "$veldorin" </dev/null >"$work/out" 2>"$work/err"
status=$?
[ $status -eq 2 ] || fail "XSCREENSAVER_WINDOW=nothing: status $status"
[ "$(head -1 "$work/err")" = "veldorin: XSCREENSAVER_WINDOW is not a window's id: nothing" ] ||
  fail "XSCREENSAVER_WINDOW=nothing is told as '$(head -1 "$work/err")'"

if [ $failures -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all foreign window checks passed"
