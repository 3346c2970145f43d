#!/usr/bin/env bash
# The show's own Wayland window under a compositor that asks windows to close and draws their
# decorations (sway, wlroots' headless back end drawing with pixman, no graphics processor): the
# window negotiates the compositor's decorations, the process loads no GL, and the compositor's
# close request (`swaymsg kill`, an xdg_toplevel close) ends the show in order with status 0, as
# Escape does. sway refuses to run as root: run as root, the test runs it as nobody. Skips
# (status 77) only without sway.
#
# Usage: wayland_close_test.sh VELDORIN DATA_WRITER
set -u
veldorin=$(realpath "$1")
write_data=$(realpath "$2")

for tool in sway swaymsg; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed: skipped"; exit 77; }
done

work=$(mktemp -d)
sway_pid=""
show_pid=""
cleanup() {
  [ -n "$show_pid" ] && kill "$show_pid" 2>/dev/null
  [ -n "$sway_pid" ] && kill "$sway_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

mkdir "$work/data"
"$write_data" "$work/data" || { echo "FAIL: cannot write the data files"; exit 1; }

# The compositor's folder, its user's own; nobody must reach it through the scratch folder.
runtime="$work/runtime"
mkdir -m 0700 "$runtime"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  chmod 0711 "$work"
  chown 65534:65534 "$runtime"
fi
# No X server of sway's own: it would take a display number and sockets in /tmp.
printf 'output HEADLESS-1 resolution 960x720\nxwayland disable\n' >"$work/sway.config"
chmod 0644 "$work/sway.config"
(exec env -i PATH=/usr/bin:/bin HOME="$runtime" XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless \
  WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 "${as_user[@]}" sway -c "$work/sway.config" \
  >"$work/sway.log" 2>&1) &
sway_pid=$!
socket="" ipc=""
for _ in $(seq 600); do
  socket=$(find "$runtime" -maxdepth 1 -type s -name 'wayland-*' | head -n 1)
  ipc=$(find "$runtime" -maxdepth 1 -type s -name 'sway-ipc.*' | head -n 1)
  [ -n "$socket" ] && [ -n "$ipc" ] && break
  kill -0 "$sway_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$socket" ] || [ -z "$ipc" ]; then
  echo "FAIL: sway did not start:"
  tail -n 20 "$work/sway.log"
  exit 1
fi
export SWAYSOCK="$ipc"

# libwayland's own record of the show's connections tells the decoration mode the compositor chose.
(cd "$work/data" && exec env -u DISPLAY WAYLAND_DISPLAY="$socket" SDL_VIDEODRIVER=wayland \
  SDL_AUDIODRIVER=dummy WAYLAND_DEBUG=client ASAN_OPTIONS=fast_unwind_on_malloc=0 "$veldorin" \
  </dev/null >"$work/out" 2>"$work/err") &
show_pid=$!

# The window is in sway's tree once mapped, by its application id.
mapped=""
for _ in $(seq 600); do
  swaymsg -t get_tree 2>/dev/null | grep -q '"app_id": "veldorin"' && { mapped=yes; break; }
  kill -0 "$show_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$mapped" ] || fail "the show's window never appeared in sway's tree: $(grep -v '^\[' "$work/err" | tail -n 5)"

# Drawn by the processor into shared memory, the window loads nothing of GL.
gl=$(grep -i -E 'libEGL|libGLX|libGL\.|LLVM|_dri\.so|swrast' "/proc/$show_pid/maps" 2>/dev/null |
  awk '{ print $6 }' | sort -u)
[ -z "$gl" ] || fail "the show's process maps GL: $gl"

decorated=""
for _ in $(seq 100); do
  grep -q 'zxdg_toplevel_decoration_v1@[0-9]*\.configure(2)' "$work/err" && { decorated=yes; break; }
  sleep 0.1
done
[ -n "$decorated" ] || fail "sway did not configure server-side decorations for the window"
swaymsg -t get_tree >"$work/tree" 2>&1

# The close request, as sway's own "kill" sends it, ends the show in its own order.
swaymsg '[app_id="veldorin"] kill' >/dev/null || fail "swaymsg kill found no window"
status=124
for _ in $(seq 100); do
  if ! kill -0 "$show_pid" 2>/dev/null; then
    wait "$show_pid"
    status=$?
    break
  fi
  sleep 0.1
done
if [ $status -eq 124 ]; then
  kill -9 "$show_pid" 2>/dev/null
  wait "$show_pid" 2>/dev/null
fi
show_pid=""
[ $status -eq 0 ] || fail "the close request ended the show with status $status"
said=$(grep '^veldorin:' "$work/err")
[ -z "$said" ] || fail "the show said: $said"

if [ $failures -gt 0 ]; then
  echo "standard error of the show, without the protocol record:"
  grep -v '^\[' "$work/err" | tail -n 40
  exit 1
fi
echo "PASS"
