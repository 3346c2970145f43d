#!/usr/bin/env bash
# The live window's options under a real Wayland compositor (weston on an Xvfb of the test's own,
# drawing with the processor), natively: --integer-scale shows every screen pixel as a block of
# whole numbers of output pixels, exactly the render tool's frame, black around; and with two
# outputs of different sizes, --display puts the full screen on the output named and gives it
# its first size. Skips (status 77) only without Xvfb or weston.
#
# Usage: live_options_wayland_test.sh VELDORIN DATA_WRITER RENDER
set -u
veldorin=$(realpath "$1")
write_data=$(realpath "$2")
render=$(realpath "$3")

# Room for two outputs side by side, each an X window of weston's.
xvfb_screens="-screen 0 2200x1100x24"
here=$(dirname "$(realpath "$0")")
. "$here/x_session.sh"
. "$here/picture_checks.sh"
. "$here/weston_session.sh"

mkdir "$work/data"
"$write_data" "$work/data" || { echo "FAIL: cannot write the data files"; exit 1; }
render_frames "$render" "$work/data"

# The show on Wayland itself, keys from the window; as in the other Wayland tests a sanitizer
# build's leak check takes whole allocation stacks.
start_show() {
  (cd "$work/data" && exec env ASAN_OPTIONS=fast_unwind_on_malloc=0 SDL_VIDEODRIVER=wayland \
    "$veldorin" --mute "$@" </dev/null >"$work/out" 2>"$work/err") &
  show_pid=$!
}

# Ends the show by Escape typed into weston's output ID; its status is to be 0.
end_show() {
  xdotool key --window "$1" Escape
  finish_show 20
  local status=$?
  [ $status -eq 0 ] || fail "$2: Escape ended the show with status $status: $(cat "$work/err")"
}

echo "-- whole-number scale in full screen"
start_weston 1280 1024 || exit 1
start_show --integer-scale --fullscreen
# 4 x 5 blocks: 1280 x 1000 between bars of 12 rows; the pointer stands in the bottom corner.
shows_whole_blocks "$output" 4 5 24 || fail "--integer-scale: the full screen under Wayland: $(cat "$work/err")"
end_show "$output" "--integer-scale"
stop_weston

echo "-- the full screen on the output named, with two outputs"
cat >>"$work/weston.ini" <<'INI'
[output]
name=X1
mode=1280x1024
[output]
name=X2
mode=800x600
INI
# Each output at the size its section gives (start_weston gives every output one size).
export WAYLAND_DISPLAY="veldorin-test-$$"
weston --backend=x11-backend.so --use-pixman --socket="$WAYLAND_DISPLAY" --output-count=2 \
  --config="$work/weston.ini" --log="$work/weston.log" >"$work/weston.out" 2>&1 &
weston_pid=$!
# Both outputs open at the top left corner of the X server: the second is moved beside the first,
# so that each is seen whole.
first="" second=""
for _ in $(seq 600); do
  for id in $(xdotool search --onlyvisible --class '^Weston Compositor$' 2>/dev/null); do
    case $(window_size "$id") in
      "1280 1024") first=$id ;;
      "800 600") second=$id ;;
    esac
  done
  [ -n "$first" ] && [ -n "$second" ] && [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] && break
  kill -0 "$weston_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$first" ] || [ -z "$second" ]; then
  fail "weston did not open outputs of 1280 x 1024 and 800 x 600"
  tail -n 20 "$work/weston.out" "$work/weston.log" 2>/dev/null
else
  xdotool windowmove "$second" 1300 0
  # weston draws its pointer where the X pointer last entered an output: in the first output's
  # bottom corner, in the bars of its full screen and out of the second's way.
  xdotool mousemove 2150 1090
  sleep 0.2
  xdotool mousemove 1276 1020
  sleep 0.2
  for case in "1:$second:$first" "0:$first:$second"; do
    IFS=: read -r screen on off <<<"$case"
    start_show --display "$screen" --fullscreen
    output=$on output_width=$(window_size "$on" | cut -d' ' -f1) output_height=$(window_size "$on" | cut -d' ' -f2)
    # The whole output is the picture's: 4:3 as large as it fits, between black bars.
    output_matches_render 0 0 "$output_width" "$output_height" 30 ||
      fail "--display $screen --fullscreen: the output named does not show the picture"
    # The other output shows weston's green background alone.
    xwd -id "$off" -silent >"$work/off.xwd" 2>/dev/null
    [ "$(convert "$work/off.xwd" -fill '#00ff00' -draw "rectangle $(($(window_size "$off" | cut -d' ' -f1) - 24)),$(($(window_size "$off" | cut -d' ' -f2) - 24)) 4000,4000" \
      -fuzz 0% -fill black -opaque '#00ff00' -format '%[fx:maxima]' info: 2>/dev/null)" = 0 ] ||
      fail "--display $screen --fullscreen: the other output shows more than the background"
    end_show "$on" "--display $screen"
  done
fi

if [ $failures -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all live option checks under Wayland passed"
