#!/usr/bin/env bash
# The whole live show natively on Wayland beside the same show on X, and beside it on Wayland
# through SDL's GL renderer, in the same run on the same machine, none with a graphics processor:
# processor time and peak memory of each `veldorin`, and the processor time of the compositor
# (both Wayland shows) and of the X server behind the X show. The Wayland shows run under weston
# (its x11 back end on an Xvfb of its own, for the seat, drawing with pixman), the X show under
# another Xvfb, both 1920 x 1080, all with SDL's disk audio driver. The three play at the same
# time (2 min 15 s in all). Prints key=value lines.
#
# Usage: bench/window/wayland_show.sh BUILD_DIR
set -u
build=$(realpath "${1:?usage: wayland_show.sh BUILD_DIR}")
show="$build/src/veldorin"
data="$build/data"
for tool in Xvfb weston xdotool /usr/bin/time; do
  command -v "$tool" >/dev/null 2>&1 || { echo "wayland_show.sh: $tool is not installed" >&2; exit 1; }
done
[ -x "$show" ] && [ -d "$data" ] || { echo "wayland_show.sh: no show built in $build" >&2; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# An Xvfb of our own in folder $1; prints its display.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$1/display" 2>"$1/xvfb.log" &
  pids+=($!)
  echo $! >"$1/xvfb.pid"
  for _ in $(seq 300); do
    [ -s "$1/display" ] && break
    sleep 0.1
  done
  [ -s "$1/display" ] || { echo "wayland_show.sh: Xvfb did not start" >&2; exit 1; }
}
# User and system ticks of a process so far.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

mkdir "$work/x" "$work/w" "$work/w/runtime"
chmod 0700 "$work/w/runtime"
start_xvfb "$work/x"
start_xvfb "$work/w"
xvfb_x=$(cat "$work/x/xvfb.pid")
printf '[core]\nidle-time=0\n[shell]\npanel-position=none\nlocking=false\n' >"$work/w/weston.ini"
DISPLAY=":$(cat "$work/w/display")" XDG_RUNTIME_DIR="$work/w/runtime" \
  weston --backend=x11-backend.so --use-pixman --socket=veldorin-bench --width=1920 --height=1080 \
  --config="$work/w/weston.ini" --log="$work/w/weston.log" >/dev/null 2>&1 &
weston_pid=$!
pids+=($weston_pid)
for _ in $(seq 300); do
  [ -S "$work/w/runtime/veldorin-bench" ] && break
  sleep 0.1
done
[ -S "$work/w/runtime/veldorin-bench" ] || { echo "wayland_show.sh: weston did not start" >&2; exit 1; }
sleep 1

hz=$(getconf CLK_TCK)
weston_before=$(ticks "$weston_pid")
xvfb_before=$(ticks "$xvfb_x")
(cd "$data" && exec env -u WAYLAND_DISPLAY DISPLAY=":$(cat "$work/x/display")" SDL_AUDIODRIVER=disk \
  SDL_DISKAUDIOFILE="$work/x/sound.raw" /usr/bin/time -v -o "$work/x/show.time" "$show" \
  </dev/null >"$work/x/show.out" 2>&1) &
x_show=$!
(cd "$data" && exec env -u DISPLAY XDG_RUNTIME_DIR="$work/w/runtime" WAYLAND_DISPLAY=veldorin-bench \
  SDL_VIDEODRIVER=wayland SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/w/sound.raw" \
  /usr/bin/time -v -o "$work/w/show.time" "$show" </dev/null >"$work/w/show.out" 2>&1) &
w_show=$!
# The same through SDL's GL renderer, as before the show drew into shared memory itself (a
# renderer asked for by name is kept whatever draws it).
(cd "$data" && exec env -u DISPLAY XDG_RUNTIME_DIR="$work/w/runtime" WAYLAND_DISPLAY=veldorin-bench \
  SDL_VIDEODRIVER=wayland SDL_RENDER_DRIVER=opengl SDL_AUDIODRIVER=disk \
  SDL_DISKAUDIOFILE="$work/w/gl-sound.raw" /usr/bin/time -v -o "$work/w/gl-show.time" "$show" \
  </dev/null >"$work/w/gl-show.out" 2>&1) &
gl_show=$!
# Halfway, the Wayland show's memory as it stands (the peak comes from time's report).
sleep 60
w_pid=$(pgrep -P "$w_show" -x veldorin | head -n 1)
rss_mid=$(awk '/^VmRSS/ { print $2 }' "/proc/$w_pid/status" 2>/dev/null)
wait "$x_show"
x_status=$?
wait "$w_show"
w_status=$?
wait "$gl_show"
gl_status=$?
weston_after=$(ticks "$weston_pid")
xvfb_after=$(ticks "$xvfb_x")

field() { sed -n "s/^\t$2: //p" "$1"; }
report() {
  local name=$1 file=$2
  awk -v u="$(field "$file" 'User time (seconds)')" -v s="$(field "$file" 'System time (seconds)')" \
    -v e="$(field "$file" 'Elapsed (wall clock) time (h:mm:ss or m:ss)')" \
    -v k="$(field "$file" 'Maximum resident set size (kbytes)')" -v n="$name" 'BEGIN {
      m = split(e, p, ":"); w = 0; for (i = 1; i <= m; i++) w = w * 60 + p[i]
      printf "%s.wall_s=%.2f\n%s.cpu_s=%.2f\n%s.cpu_percent=%.2f\n%s.peak_rss_mb=%.1f\n",
             n, w, n, u + s, n, 100 * (u + s) / w, n, k / 1024 }'
}
report x11 "$work/x/show.time"
report wayland "$work/w/show.time"
report wayland_gl "$work/w/gl-show.time"
echo "x11.status=$x_status"
echo "wayland.status=$w_status"
echo "wayland_gl.status=$gl_status"
echo "wayland.rss_at_60s_mb=$(awk -v k="${rss_mid:-0}" 'BEGIN { printf "%.1f", k / 1024 }')"
echo "weston.cpu_s=$(awk -v t=$((weston_after - weston_before)) -v hz="$hz" 'BEGIN { printf "%.2f", t / hz }')"
echo "xvfb_of_x11.cpu_s=$(awk -v t=$((xvfb_after - xvfb_before)) -v hz="$hz" 'BEGIN { printf "%.2f", t / hz }')"
grep -h "veldorin:" "$work/x/show.out" "$work/w/show.out" "$work/w/gl-show.out" | sed 's/^/said: /'
