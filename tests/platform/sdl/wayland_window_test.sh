#!/usr/bin/env bash
# The real show under a real Wayland compositor (weston, drawing with the processor), natively and
# through XWayland: the picture it shows in full screen, in a window and at a size of the viewer's,
# compared with the render tool's frames pixel for pixel at the centres of the screen's pixels;
# F11, keys, an output of scale 2, and the compositor going away. Skips (status 77) only without Xvfb or weston.
#
# Usage: wayland_window_test.sh VELDORIN DATA_WRITER RENDER
set -u
veldorin=$(realpath "$1")
write_data=$(realpath "$2")
render=$(realpath "$3")

here=$(dirname "$(realpath "$0")")
. "$here/x_session.sh"
. "$here/picture_checks.sh"
. "$here/weston_session.sh"

mkdir "$work/data"
"$write_data" "$work/data" || { echo "FAIL: cannot write the data files"; exit 1; }
# The screen after the fade-in, and after the scroll's touch-up (the band's last column).
render_frames "$render" "$work/data"

# Starts the show in the data folder with the environment (NAME=VALUE) and then the options
# given, keys from the window. In a sanitizer build the leak check takes whole allocation stacks
# (SDL's frames give none on their own), so that what it lets pass of SDL's Wayland driver is
# told by the stack (cmake/sanitizer_defaults.cpp); other builds ignore the variable.
start_show() {
  (cd "$work/data" && exec env ASAN_OPTIONS=fast_unwind_on_malloc=0 "$@" </dev/null \
    >"$work/out" 2>"$work/err") &
  show_pid=$!
}

# Waits up to $1 seconds for the show's window to be the rectangle X Y WIDTH HEIGHT that `check`
# accepts; sets `place` to it.
wait_window() {
  local limit=$1 check=$2
  place=""
  for _ in $(seq $((limit * 10))); do
    place=$($locate)
    [ -n "$place" ] && $check $place && return 0
    sleep 0.1
  done
  return 1
}
full_output() { [ "$*" = "0 0 $output_width $output_height" ]; }
a_window() { ! full_output "$@" && [ "$3" -ge 320 ] && [ "$4" -ge 240 ]; }
not_at() { a_window "$@" && [ "$*" != "$before" ]; }

# Every check of the picture at each size, on whichever window system the show went through; the
# windowed sizes only natively (through XWayland weston frames the window and places it where X
# cannot tell).
check_sizes() {
  local how=$1 windowed=$2
  # Started in full screen, the picture fills the 4:3 output.
  output_matches_render 0 0 "$output_width" "$output_height" 60 ||
    fail "$how: the full screen's picture is not the render tool's frame"
  # F11 gives a window of its own on the compositor's background.
  xdotool key --window "$output" F11
  if ! wait_window 10 a_window; then
    fail "$how: F11 left no window (the output shows ${place:-nothing})"
  elif [ "$windowed" = windowed ]; then
    output_matches_render $place 10 || fail "$how: the window's picture is not the render tool's frame"
    check_resize "$how"
  fi
  # F11 again, back to the full screen and its picture.
  xdotool key --window "$output" F11
  wait_window 10 full_output || fail "$how: F11 did not go back to the full screen (${place:-nothing})"
  output_matches_render 0 0 "$output_width" "$output_height" 10 ||
    fail "$how: back in full screen, the picture is not the render tool's frame"
}

# The viewer makes the window wider than 4:3 (weston's Super and right button drag): black bars at
# its sides, the picture as large as fits.
check_resize() {
  local how=$1 x y w h
  before=$place
  read -r x y w h <<<"$place"
  xdotool mousemove --window "$output" $((x + w * 3 / 4)) $((y + h * 3 / 4)) keydown super \
    mousedown 3 mousemove --window "$output" $((x + w * 3 / 4 + 150)) $((y + h * 3 / 4 - 40)) \
    sleep 0.3 mouseup 3 keyup super
  park_pointer
  if wait_window 10 not_at; then
    output_matches_render $place 10 ||
      fail "$how: the resized window's picture is not the render tool's frame"
    read -r x y w h <<<"$place"
    [ $((w * 3)) -gt $((h * 4)) ] && shows_bars $place ||
      fail "$how: the wider window ($w x $h) shows no black bars beside the picture"
  else
    fail "$how: the window was not resized (it stays at ${place:-nothing})"
  fi
}

# Both columns left and right of the 4:3 picture in the window X Y W H are black.
shows_bars() {
  picture_place "$3" "$4"
  [ "$px" -ge 4 ] || return 1
  local left right
  xwd -id "$output" -silent >"$work/output.xwd" 2>/dev/null || return 1
  left=$(convert "$work/output.xwd" -crop "$((px - 2))x$((ph / 2))+$(($1 + 1))+$(($2 + py + ph / 4))" \
    +repage -format '%[fx:int(255*maxima.r)] %[fx:int(255*maxima.g)] %[fx:int(255*maxima.b)]' info:)
  right=$(convert "$work/output.xwd" -crop "$((px - 2))x$((ph / 2))+$(($1 + px + pw + 1))+$(($2 + py + ph / 4))" \
    +repage -format '%[fx:int(255*maxima.r)] %[fx:int(255*maxima.g)] %[fx:int(255*maxima.b)]' info:)
  is_black $left && is_black $right
}

# 1. Natively on Wayland, drawn into memory shared with the compositor.
echo "-- native Wayland"
locate=shown_window
start_weston 960 720 || exit 1
start_show SDL_VIDEODRIVER=wayland "$veldorin" --fullscreen
check_sizes "native Wayland" windowed
# Escape from weston's keyboard ends the show in order.
xdotool key --window "$output" Escape
finish_show 10
status=$?
[ $status -eq 0 ] || fail "native Wayland: Escape ended the show with status $status: $(tail -n 40 "$work/err")"
grep -q "GL\|EGL" "$work/err" && fail "native Wayland: the show said: $(cat "$work/err")"

# 2. The compositor going away (its output window closed) ends the show at once with status 0.
echo "-- native Wayland, the compositor goes"
start_show SDL_VIDEODRIVER=wayland "$veldorin"
wait_window 60 a_window || fail "native Wayland: no window opened (${place:-nothing})"
output_matches_render $place 30 || fail "native Wayland: the new window's picture is not the render tool's frame"
kill "$weston_pid"
finish_show 10
status=$?
[ $status -eq 0 ] ||
  fail "native Wayland: the compositor's end ended the show with status $status: $(tail -n 40 "$work/err")"
stop_weston

# 3. On an output of scale 2 the window's buffer has one pixel for each of the output's: the full
# screen of 480 x 360 in the compositor's units, 960 x 720 pixels, is drawn into a buffer of
# 960 x 720 at scale 2 (libwayland's record of the connection tells), and the picture is the
# render tool's frame.
echo "-- native Wayland, an output of scale 2"
start_weston 480 360 --scale=2 || exit 1
output_width=960 output_height=720
park_pointer
start_show SDL_VIDEODRIVER=wayland WAYLAND_DEBUG=client "$veldorin" --fullscreen
output_matches_render 0 0 "$output_width" "$output_height" 60 ||
  fail "scale 2: the full screen's picture is not the render tool's frame"
grep -q 'wl_surface@[0-9]*\.set_buffer_scale(2)' "$work/err" ||
  fail "scale 2: the window did not set its buffer's scale"
grep -q 'create_buffer(new id wl_buffer@[0-9]*, 0, 960, 720,' "$work/err" ||
  fail "scale 2: no buffer of the output's 960 x 720 pixels"
xdotool key --window "$output" Escape
finish_show 10
status=$?
[ $status -eq 0 ] || fail "scale 2: Escape ended the show with status $status"
stop_weston

# 4. The default path under a Wayland desktop: SDL picks X, here weston's XWayland server.
echo "-- XWayland"
start_weston 960 720 --xwayland || exit 1
xdisplay=""
for _ in $(seq 300); do
  xdisplay=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log" | head -n 1)
  [ -n "$xdisplay" ] && break
  sleep 0.1
done
if [ -z "$xdisplay" ]; then
  fail "weston started no XWayland server"
else
  start_show DISPLAY="$xdisplay" "$veldorin" --fullscreen
  check_sizes "XWayland" full
  xdotool key --window "$output" Escape
  finish_show 10
  status=$?
  [ $status -eq 0 ] || fail "XWayland: Escape ended the show with status $status: $(tail -n 40 "$work/err")"
fi
stop_weston

if [ $failures -gt 0 ]; then
  echo "standard error of the last show:"
  cat "$work/err"
  exit 1
fi
echo "PASS"
