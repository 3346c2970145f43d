#!/usr/bin/env bash
# The whole show through XWayland under weston's 60 Hz repaint loop (weston's x11 back end on an
# Xvfb of its own, which gives it a seat; a runtime folder of its own): the window presents at the
# refreshes XWayland's Present extension counts, which weston's frame callbacks pace. Prints the
# live bench's figures: the pictures per refresh against the ideal schedule (the newest changed
# frame due by each refresh), pictures out of order, pictures that came at a later refresh than
# asked, and the live trace against the virtual one.
#
# Usage: bench/refresh/weston_refresh.sh BUILD_DIR [OUT]   (OUT: where the bench's report goes)
set -u
build=$(cd "${1:?usage: weston_refresh.sh BUILD_DIR [OUT]}" && pwd)
out=${2:-/dev/stdout}
for tool in Xvfb weston Xwayland; do
  command -v "$tool" >/dev/null || { echo "weston_refresh: $tool is needed" >&2; exit 1; }
done
work=$(mktemp -d)
xvfb_pid="" weston_pid=""
cleanup() {
  if [ -n "$weston_pid" ]; then kill "$weston_pid" 2>/dev/null; wait "$weston_pid" 2>/dev/null; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "weston_refresh: Xvfb did not start" >&2; exit 1; }
mkdir -m 700 "$work/runtime"
XDG_RUNTIME_DIR="$work/runtime" DISPLAY=":$(cat "$work/display")" WAYLAND_DISPLAY= \
  weston --backend=x11-backend.so --xwayland --socket=wayland-bench --width=1024 --height=768 \
  --idle-time=0 --log="$work/weston.log" >"$work/weston.out" 2>&1 &
weston_pid=$!
xwayland=""
for _ in $(seq 100); do
  xwayland=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log" 2>/dev/null)
  [ -n "$xwayland" ] && break
  sleep 0.1
done
[ -n "$xwayland" ] || { echo "weston_refresh: weston started no XWayland" >&2; cat "$work/weston.log" >&2; exit 1; }
echo "weston $(weston --version 2>&1 | awk '{print $2}'), XWayland on $xwayland; load average $(cut -d' ' -f1-3 /proc/loadavg)" >"$out"
(cd "$build/data" && DISPLAY=$xwayland WAYLAND_DISPLAY= XDG_RUNTIME_DIR="$work/runtime" \
   SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw" \
   "$build/bench/live/veldorin-live-bench" --show </dev/null >>"$out" 2>&1)
status=$?
[ $status -eq 0 ] || echo "weston_refresh: the live bench ended with status $status" >&2
exit $status
