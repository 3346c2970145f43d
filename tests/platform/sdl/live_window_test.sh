#!/usr/bin/env bash
# The real show in a real X server: the window with its size and shape, the picture it shows at
# any window size, and each way the show can be ended. Skips (status 77) only without Xvfb.
#
# Usage: live_window_test.sh VELDORIN DATA_WRITER [RENDER]
# With the render tool the window's picture is also compared with its frames, pixel for pixel at
# the centres of the screen's pixels.
set -u
veldorin=$(realpath "$1")
write_data=$(realpath "$2")
render=${3:+$(realpath "$3")}

here=$(dirname "$(realpath "$0")")
. "$here/x_session.sh"
. "$here/picture_checks.sh"

mkdir "$work/data"
"$write_data" "$work/data" || { echo "FAIL: cannot write the data files"; exit 1; }
# The screen after the fade-in, and after the scroll's touch-up (the band's last column).
render_frames "$render" "$work/data"

# Starts the show in the data folder with standard input from the file given.
start_show() {
  (cd "$work/data" && exec "$veldorin" <"$1" >"$work/out" 2>"$work/err") &
  show_pid=$!
}

# 1. Keys from the window (standard input is /dev/null, as from a desktop menu): the window opens
#    at 3 x 320 x 240 on this 1280 x 1024 screen, shows the screen's content at any size, and
#    closing it ends the show at once with status 0.
echo "-- the window, its picture and closing it"
start_show /dev/null
if id=$(find_window); then
  size=$(window_size "$id")
  [ "$size" = "960 720" ] || fail "the window opened at $size, not 960 720"
  shows_band "$id" 30 || fail "the window does not show the band after the fade-in"
  matches_render "$id" || fail "the window's picture is not the render tool's frame"
  xdotool windowsize "$id" 1000 500
  for _ in $(seq 50); do
    [ "$(window_size "$id")" = "1000 500" ] && break
    sleep 0.1
  done
  shows_band "$id" 10 || fail "a wide window does not show the picture at 4:3 between black bars"
  matches_render "$id" || fail "a wide window's picture is not the render tool's frame"
  xdotool windowsize "$id" 500 700
  shows_band "$id" 10 || fail "a tall window does not show the picture at 4:3 between black bars"
  # No window manager runs here: F11 makes the window fill the screen itself, and Alt+Enter puts
  # it back where it was; the picture fits the window's real size each time.
  xdotool key --window "$id" F11
  for _ in $(seq 50); do
    [ "$(window_size "$id")" = "1280 1024" ] && break
    sleep 0.1
  done
  [ "$(window_size "$id")" = "1280 1024" ] || fail "F11 left the window at $(window_size "$id")"
  shows_band "$id" 10 || fail "the full screen does not show the picture at 4:3 between black bars"
  matches_render "$id" || fail "the full screen's picture is not the render tool's frame"
  xdotool key --window "$id" alt+Return
  for _ in $(seq 50); do
    [ "$(window_size "$id")" = "500 700" ] && break
    sleep 0.1
  done
  [ "$(window_size "$id")" = "500 700" ] || fail "Alt+Enter left the window at $(window_size "$id")"
  shows_band "$id" 10 || fail "back from the full screen, the picture does not fit the window"
  # A window covered by another has lost what it showed there, though nothing in the picture
  # changed: it is sent again whole once uncovered.
  eval "$(xdotool getwindowgeometry --shell "$id")"
  xlogo -geometry "${WIDTH}x${HEIGHT}+${X}+${Y}" 2>/dev/null &
  cover_pid=$!
  xdotool search --sync --onlyvisible --class xlogo >/dev/null 2>&1
  sleep 0.5
  kill "$cover_pid"
  wait "$cover_pid" 2>/dev/null
  shows_band "$id" 10 || fail "uncovered, the window does not show its picture again"
  xdotool windowclose "$id"
  finish_show 10
  status=$?
  [ $status -eq 0 ] || fail "closing the window ended the show with status $status"
  [ -s "$work/out" ] && fail "closing the window wrote a report: $(cat "$work/out")"
else
  fail "no window titled Veldorin appeared"
  cat "$work/err"
  finish_show 1
fi

# 1b. At the show's own pace (--sync show), without the X server's Present, the window shows the
#     same picture.
echo "-- the show's own pace"
(cd "$work/data" && exec "$veldorin" --sync show </dev/null >"$work/out" 2>"$work/err") &
show_pid=$!
if id=$(find_window); then
  shows_band "$id" 30 || fail "--sync show: the window does not show the band after the fade-in"
  matches_render "$id" || fail "--sync show: the window's picture is not the render tool's frame"
  xdotool windowclose "$id"
  finish_show 10
  status=$?
  [ $status -eq 0 ] || fail "--sync show: closing the window ended the show with status $status"
else
  fail "--sync show: no window titled Veldorin appeared"
  cat "$work/err"
  finish_show 1
fi

# 1c. Through a renderer, as where a graphics processor draws: the picture goes into a texture row
#     band by row band, only what changed, and is the render tool's frame after the fade-in and
#     again after the scroll and its touch-up, every row of which came in as a change.
echo "-- through a renderer"
(cd "$work/data" && SDL_RENDER_DRIVER=software exec "$veldorin" --mute </dev/null >"$work/out" \
  2>"$work/err") &
show_pid=$!
if id=$(find_window); then
  shows_band "$id" 30 || fail "a renderer's window does not show the band after the fade-in"
  matches_render "$id" || fail "a renderer's picture is not the render tool's frame"
  if [ -n "$render" ]; then
    # The touch-up comes some 30 s into the show.
    for _ in $(seq 160); do
      size=$(window_size "$id")
      picture_place ${size% *} ${size#* }
      differ=""
      if xwd -id "$id" -silent >"$work/shot.xwd" 2>/dev/null &&
        convert "$work/shot.xwd" -crop "${pw}x${ph}+${px}+${py}" +repage -filter point \
          -resize '320x200!' "$work/centres.png" 2>/dev/null; then
        differ=$(compare -metric AE "$work/centres.png" "$work/later.png" null: 2>&1)
        [ "$differ" = 0 ] && break
      fi
      sleep 0.25
    done
    [ "$differ" = 0 ] || fail "after the scroll a renderer's picture is not the render tool's frame"
  fi
  xdotool windowclose "$id"
  finish_show 10
  status=$?
  [ $status -eq 0 ] || fail "through a renderer: closing the window ended the show with status $status"
else
  fail "through a renderer: no window titled Veldorin appeared"
  cat "$work/err"
  finish_show 1
fi

# 2. Escape typed in the window ends the show at its next Escape check.
echo "-- Escape in the window"
start_show /dev/null
if id=$(find_window); then
  xdotool key --window "$id" Escape
  finish_show 30
  status=$?
  [ $status -eq 0 ] || fail "Escape in the window ended the show with status $status"
  [ -s "$work/out" ] && fail "Escape in the window wrote a report: $(cat "$work/out")"
else
  fail "no window appeared for the key test"
  kill -0 "$show_pid" 2>/dev/null || echo "the show had already ended"
  cat "$work/out" "$work/err"
  finish_show 1
fi

# 3. Escape through a pipe on standard input ends the show with status 0.
echo "-- Escape through a pipe"
(cd "$work/data" && printf '\033' | exec "$veldorin" >"$work/out" 2>"$work/err") &
show_pid=$!
finish_show 30
status=$?
[ $status -eq 0 ] || fail "Escape through a pipe ended the show with status $status"
[ -s "$work/out" ] && fail "Escape through a pipe wrote a report: $(cat "$work/out")"

# 4. Without a display the show fails at opening the screen, with the report on standard output
#    and one line on standard error saying why.
echo "-- a file on standard input"
printf 'x' >"$work/keys"
start_show "$work/keys"
finish_show 30
status=$?
[ $status -eq 0 ] || fail "the end of a file on standard input ended the show with status $status"
[ -s "$work/out" ] && fail "the end of a file on standard input wrote a report: $(cat "$work/out")"

echo "-- the fatal report's key prompt at a terminal, answered in the window"
# Without the pictures the show fails right after opening its window; at a terminal (script gives
# it one, kept open by a FIFO with nothing in it) it asks for a key, which may come from the window.
mkdir "$work/nopictures"
cp "$work/data"/VELDV*.PAL "$work/nopictures"/
mkfifo "$work/terminal_in"
exec 4<>"$work/terminal_in"
(cd "$work/nopictures" && exec script -qec "$veldorin" /dev/null <"$work/terminal_in" >"$work/out" 2>&1) &
show_pid=$!
for _ in $(seq 200); do
  grep -q "Hit any key to return to system" "$work/out" 2>/dev/null && break
  sleep 0.1
done
grep -q "File not found in module VELDORIN" "$work/out" || fail "no report at the terminal: $(cat "$work/out")"
grep -q "Hit any key to return to system" "$work/out" || fail "no key prompt at the terminal"
if id=$(find_window); then
  sleep 1
  kill -0 "$show_pid" 2>/dev/null || fail "the key prompt did not wait for a key"
  xdotool key --window "$id" space 2>/dev/null
  finish_show 10
  status=$?
  [ $status -eq 0 ] || fail "a key in the window ended the prompt with status $status"
else
  fail "no window appeared before the report"
  finish_show 1
fi
exec 4>&-

echo "-- standard input, output and error closed"
# The window system's connection must not take the place of a closed standard output: the report
# written there would reach the window system instead, and the show would hang.
(cd "$work/nopictures" && exec "$veldorin" <&- >&- 2>&-) &
show_pid=$!
finish_show 30
status=$?
[ $status -eq 0 ] || fail "with its standard descriptors closed the show ended with status $status"

echo "-- no display"
(cd "$work/data" && DISPLAY= exec "$veldorin" </dev/null >"$work/out" 2>"$work/err") &
show_pid=$!
finish_show 30
status=$?
[ $status -eq 0 ] || fail "without a display the show ended with status $status"
grep -q "Illegal function call" "$work/out" || fail "without a display, no report: $(cat "$work/out")"
lines=$(wc -l <"$work/err")
[ "$lines" -eq 1 ] || fail "without a display, $lines lines on standard error: $(cat "$work/err")"

if [ $failures -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all live window checks passed"
