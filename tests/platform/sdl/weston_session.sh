# Shared by the tests of the show under Wayland: a weston of the test's own on the test's Xvfb.
# Its x11 back end gives it a seat (keyboard and pointer, which SDL needs to start at all) and an
# output that is an X window: what weston shows is read from it with xwd, and keys and the pointer
# sent to it with xdotool reach the show through weston's seat. It draws with pixman, the
# processor, as a machine without a graphics processor does. Sourced after x_session.sh.
# Exits 77 (skipped) only without weston.

if ! command -v weston >/dev/null 2>&1; then
  echo "weston is not installed: skipped"
  exit 77
fi

weston_pid=""
# Stops the compositor started last, and whatever it started (its shell and keyboard helpers).
stop_weston() {
  [ -z "$weston_pid" ] && return 0
  kill "$weston_pid" 2>/dev/null
  for _ in $(seq 50); do
    kill -0 "$weston_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -9 "$weston_pid" 2>/dev/null
  wait "$weston_pid" 2>/dev/null
  weston_pid=""
}
weston_cleanup() {
  [ -n "$show_pid" ] && kill "$show_pid" 2>/dev/null
  stop_weston
  cleanup
}
trap weston_cleanup EXIT

# The compositor's own folder, as a session has it; owned by whoever runs the test, root too.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
# The background is a green that no frame of the show holds, so the show's window is whatever is
# not green; no panel, no screen lock.
cat >"$work/weston.ini" <<'EOF'
[core]
idle-time=0
[shell]
background-color=0xff00ff00
panel-position=none
locking=false
animation=none
startup-animation=none
close-animation=none
focus-animation=none
EOF

# Starts weston with an output of WIDTH x HEIGHT and any further options given; sets
# WAYLAND_DISPLAY and `output`, the id of its output's X window. False when it did not start.
start_weston() {
  local width=$1 height=$2
  shift 2
  export WAYLAND_DISPLAY="veldorin-test-$$"
  weston --backend=x11-backend.so --use-pixman --socket="$WAYLAND_DISPLAY" \
    --width="$width" --height="$height" --config="$work/weston.ini" --log="$work/weston.log" \
    "$@" >"$work/weston.out" 2>&1 &
  weston_pid=$!
  output=""
  for _ in $(seq 600); do
    output=$(xdotool search --onlyvisible --class '^Weston Compositor$' 2>/dev/null | head -n 1)
    [ -n "$output" ] && [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] && break
    kill -0 "$weston_pid" 2>/dev/null || break
    output=""
    sleep 0.1
  done
  if [ -z "$output" ]; then
    echo "weston did not start:"
    cat "$work/weston.out" "$work/weston.log" 2>/dev/null | tail -n 20
    return 1
  fi
  output_width=$width
  output_height=$height
  park_pointer
}

# weston draws its pointer where the X pointer last entered its output (it follows a warp into
# the output, not one within it): it is taken out and brought back in at the output's bottom
# right corner, out of the way of any picture a comparison looks at.
park_pointer() {
  xdotool mousemove $((output_width + 100)) $((output_height + 100))
  sleep 0.2
  xdotool mousemove $((output_width - 4)) $((output_height - 4))
  sleep 0.2
}

# The rectangle of the output that is not the background, as "X Y WIDTH HEIGHT": the show's
# window (the output's corner, where the pointer stands, left out).
shown_window() {
  xwd -id "$output" -silent >"$work/output.xwd" 2>/dev/null || return 1
  # A frame of background around it, so that a window filling the output is found whole.
  convert "$work/output.xwd" -fill '#00ff00' \
    -draw "rectangle $((output_width - 24)),$((output_height - 24)) $output_width,$output_height" \
    -fill black -fuzz 0% +opaque '#00ff00' -bordercolor '#00ff00' -border 1 -format '%@' info: \
    2>/dev/null | sed 's/^\([0-9]*\)x\([0-9]*\)+\([0-9]*\)+\([0-9]*\)$/\3 \4 \1 \2/' |
    { read -r x y w h; [ -n "${h:-}" ] && echo "$((x - 1)) $((y - 1)) $w $h"; }
}

# True once the picture in the output's rectangle X Y WIDTH HEIGHT (a window, or the whole output
# in full screen), taken at the centre of each screen pixel, is one of the render tool's frames
# faded.png and later.png exactly. Looks again for up to $5 seconds.
output_matches_render() {
  local x=$1 y=$2 w=$3 h=$4 limit=$5 differ=""
  picture_place "$w" "$h"
  for _ in $(seq $((limit * 4))); do
    shot_is_render_frame "$output" "${pw}x${ph}+$((x + px))+$((y + py))" && return 0
    sleep 0.25
  done
  echo "at ${w}x$h: $differ screen pixels differ from the render tool's frame"
  return 1
}
