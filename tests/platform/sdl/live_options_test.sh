#!/usr/bin/env bash
# The live window's options in a real X server of two monitors of different sizes (Xinerama's
# heads, as a desktop over two monitors lists them): --display puts the window and its full
# screen on the monitor named, and names how many there are when it has none such;
# --integer-scale shows every screen pixel as a block of whole numbers of window pixels, exactly
# the render tool's frame, with black bars around. Skips (status 77) only without Xvfb.
#
# Usage: live_options_test.sh VELDORIN DATA_WRITER RENDER
set -u
veldorin=$(realpath "$1")
write_data=$(realpath "$2")
render=$(realpath "$3")

# Both heads start at the top left corner, as Xvfb lays them out: the full screen of each is
# told apart by its size.
xvfb_screens="-screen 0 1280x1024x24 -screen 1 800x600x24 +xinerama"
here=$(dirname "$(realpath "$0")")
. "$here/x_session.sh"
. "$here/picture_checks.sh"

mkdir "$work/data"
"$write_data" "$work/data" || { echo "FAIL: cannot write the data files"; exit 1; }
render_frames "$render" "$work/data"

start_show() {
  (cd "$work/data" && exec "$veldorin" --mute "$@" </dev/null >"$work/out" 2>"$work/err") &
  show_pid=$!
}

window_place() {  # prints "X Y WIDTH HEIGHT"
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$X $Y $WIDTH $HEIGHT"
}

# Waits up to 5 s for the window to be at "X Y WIDTH HEIGHT"; true once it is.
wait_place() {
  for _ in $(seq 50); do
    [ "$(window_place "$1")" = "$2" ] && return 0
    sleep 0.1
  done
  return 1
}

close_show() {
  xdotool windowclose "$1"
  finish_show 10
  local status=$?
  [ $status -eq 0 ] || fail "$2: closing the window ended the show with status $status"
}

echo "-- each screen gives the window its first size and place"
# Screen 0: 3 x 320 x 240 fits 85 % of 1280 x 1024; screen 1: 2 x, within 800 x 600. Centred.
for case in "0:160 152 960 720" "1:80 60 640 480"; do
  screen=${case%%:*} want=${case#*:}
  start_show --display "$screen"
  if id=$(find_window); then
    wait_place "$id" "$want" || fail "--display $screen: the window is at $(window_place "$id"), not $want"
    shows_band "$id" 30 || fail "--display $screen: the window does not show the band"
    close_show "$id" "--display $screen"
  else
    fail "--display $screen: no window appeared: $(cat "$work/err")"
    finish_show 1
  fi
done

echo "-- the full screen fills the screen chosen, also after F11 twice"
start_show --display 1 --fullscreen
if id=$(find_window); then
  wait_place "$id" "0 0 800 600" || fail "--display 1 --fullscreen: the window is at $(window_place "$id")"
  shows_band "$id" 30 || fail "--display 1 --fullscreen: no band"
  matches_render "$id" || fail "--display 1 --fullscreen: the picture is not the render tool's frame"
  xdotool key --window "$id" F11
  wait_place "$id" "80 60 640 480" || fail "F11 on screen 1 left the window at $(window_place "$id")"
  # The window's centre lies on both screens: the full screen stays on the one chosen.
  xdotool key --window "$id" F11
  wait_place "$id" "0 0 800 600" || fail "F11 again on screen 1 put the window at $(window_place "$id")"
  close_show "$id" "--display 1 --fullscreen"
else
  fail "--display 1 --fullscreen: no window appeared: $(cat "$work/err")"
  finish_show 1
fi

echo "-- a screen the display does not have"
for screen in 2 17; do
  start_show --display "$screen"
  finish_show 20
  status=$?
  [ $status -eq 2 ] || fail "--display $screen: status $status"
  [ "$(cat "$work/err")" = "veldorin: there is no screen $screen: the display has 2 screens, 0 to 1" ] ||
    fail "--display $screen is told as '$(cat "$work/err")'"
  [ -s "$work/out" ] && fail "--display $screen wrote on standard output: $(cat "$work/out")"
done

echo "-- whole-number scale in the window, at another size and in full screen"
start_show --integer-scale
if id=$(find_window); then
  # 85 % of 1280 x 1024 holds 3 x 4 (960 x 800): the window opens at the picture's own size.
  wait_place "$id" "160 112 960 800" || fail "--integer-scale: the window is at $(window_place "$id")"
  shows_whole_blocks "$id" 3 4 || fail "--integer-scale: the 960 x 800 window"
  xdotool windowsize "$id" 1000 500
  wait_place "$id" "160 112 1000 500" || fail "--integer-scale: the window was not resized"
  shows_whole_blocks "$id" 2 2 || fail "--integer-scale: the 1000 x 500 window"
  xdotool key --window "$id" F11
  wait_place "$id" "0 0 1280 1024" || fail "--integer-scale: F11 left the window at $(window_place "$id")"
  shows_whole_blocks "$id" 4 5 || fail "--integer-scale: the full screen"
  close_show "$id" "--integer-scale"
else
  fail "--integer-scale: no window appeared: $(cat "$work/err")"
  finish_show 1
fi

echo "-- whole-number scale through a renderer, as a graphics processor draws"
(cd "$work/data" && SDL_RENDER_DRIVER=software exec "$veldorin" --mute --integer-scale --fullscreen \
  </dev/null >"$work/out" 2>"$work/err") &
show_pid=$!
if id=$(find_window); then
  wait_place "$id" "0 0 1280 1024" || fail "a renderer's full screen is at $(window_place "$id")"
  shows_whole_blocks "$id" 4 5 || fail "--integer-scale: a renderer's full screen"
  close_show "$id" "--integer-scale through a renderer"
else
  fail "--integer-scale through a renderer: no window appeared: $(cat "$work/err")"
  finish_show 1
fi

if [ $failures -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all live option checks passed"
