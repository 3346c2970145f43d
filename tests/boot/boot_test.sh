#!/usr/bin/env bash
# The package's units for starting the show at boot, and its kiosk in cage. The user unit and the
# kiosk's system unit pass systemd-analyze verify in the unpacked package, and a unit whose
# program is missing does not (the check is real). The kiosk unit's command, its paths those of
# the unpacked package, runs under cage on the test's Xvfb (cage's x11 back end gives it a seat
# and an output that is an X window) for an unprivileged user, as the unit runs it for its kiosk
# user (cage refuses root): the show fills cage's output with the render tool's frame, natively on
# Wayland and through cage's XWayland, and Escape from the keyboard ends the show and cage with
# status 0. cage runs with -d: asked to draw its own decorations, SDL 2.26 gives its window up for
# one that libdecor draws, and without a libdecor plugin none comes (the output stays black). Skips (77) only without Xvfb, cage, systemd-analyze or Debian's packaging tools.
#
# Usage: boot_test.sh BUILD_DIR DATA_WRITER
set -u
build=$(realpath "$1")
write_data=$(realpath "$2")
for tool in cage systemd-analyze cpack dpkg-deb dpkg-shlibdeps setpriv; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed: skipped"; exit 77; }
done
here=$(dirname "$(realpath "$0")")
. "$here/../platform/sdl/x_session.sh"
. "$here/../platform/sdl/picture_checks.sh"

cage_pid=""
boot_cleanup() {
  [ -n "$cage_pid" ] && kill "$cage_pid" 2>/dev/null
  cleanup
}
trap boot_cleanup EXIT

# cage and the show run as the unprivileged user when the test runs as root: everything they read
# must be open to it.
chmod 755 "$work"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
arch=$(dpkg --print-architecture)
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1; then
  echo "FAIL: cpack made no package"
  cat "$work/cpack.log"
  exit 1
fi
root="$work/root"
dpkg-deb -x "$work/package/veldorin_${version}_${arch}.deb" "$root"
chmod -R a+rX "$work"
user_unit="$root/usr/lib/systemd/user/veldorin.service"
kiosk_unit="$root/usr/share/doc/veldorin/examples/veldorin-kiosk.service"

# 1. systemd's check of each unit, its programs looked for in the unpacked package (the user
# manager's check needs a runtime folder of its own).
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
verify() {  # UNIT [--user]: systemd-analyze's complaints, empty when there is none
  local unit=$1
  shift
  sed "s|=/usr/bin/veldorin |=$root/usr/bin/veldorin |; s| /usr/bin/veldorin | $root/usr/bin/veldorin |" \
    "$unit" >"$work/$(basename "$unit")"
  systemd-analyze verify "$@" --man=no "$work/$(basename "$unit")" 2>&1 ||
    echo "(status $?)"
}
for unit in "$user_unit:--user" "$kiosk_unit:--system"; do
  said=$(verify "${unit%:*}" "${unit#*:}")
  [ -z "$said" ] || fail "systemd-analyze verify ${unit#"$root"}: $said"
done
sed 's|^ExecStart=/usr/bin/veldorin|ExecStart=/usr/bin/veldorin-missing|' "$user_unit" >"$work/broken.service"
[ -n "$(verify "$work/broken.service" --user)" ] ||
  fail "systemd-analyze verify accepts a unit whose program is missing"
grep -qx 'ExecStart=/usr/bin/veldorin --fullscreen --loop' "$user_unit" ||
  fail "the user unit does not start the installed show full screen and looped: $(grep ExecStart "$user_unit")"

# 2. The kiosk's command in cage.
command=$(sed -n 's/^ExecStart=//p' "$kiosk_unit")
[ "$command" = "/usr/bin/cage -d -- /usr/bin/veldorin --fullscreen --loop" ] ||
  fail "the kiosk unit runs '$command'"
read -r -a words <<<"${command/ \/usr\/bin\/veldorin / $root/usr/bin/veldorin }"

mkdir "$work/data"
"$write_data" "$work/data" || { echo "FAIL: cannot write the data files"; exit 1; }
render_frames "$root/usr/bin/veldorin-render" "$work/data"
chmod -R a+rX "$work"

# cage's output: the X window it opens, 1024 x 768 (4:3: the picture fills it).
find_output() {
  xdotool search --onlyvisible --name '' 2>/dev/null | while read -r id; do
    [ "$(window_size "$id")" = "1024 768" ] && { echo "$id"; break; }
  done
}

kiosk_run() {  # HOW [NAME=VALUE...]: the kiosk's command in the data folder, checked
  local how=$1
  shift
  local runtime="$work/runtime-$how"
  mkdir -m 0700 "$runtime"
  [ ${#as_user[@]} -gt 0 ] && chown nobody "$runtime"
  (cd "$work/data" && exec env XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=x11 WLR_RENDERER=pixman \
    WLR_X11_OUTPUTS=1 "$@" "${as_user[@]}" "${words[@]}" </dev/null >"$work/cage-$how.log" 2>&1) &
  cage_pid=$!
  local output=""
  for _ in $(seq 600); do
    output=$(find_output)
    [ -n "$output" ] && break
    kill -0 "$cage_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$output" ]; then
    fail "$how: cage opened no output: $(tail -n 20 "$work/cage-$how.log")"
    return
  fi
  # The show's picture fills the output: full screen, on cage's seat.
  xdotool mousemove --window "$output" 1020 764
  matches_render_within "$output" 60 ||
    fail "$how: cage's output does not show the render tool's frame full screen"
  # Nothing of the show's on the test's own X server: it went through cage.
  [ -z "$(xdotool search --name '^Veldorin$' 2>/dev/null)" ] ||
    fail "$how: the show opened a window beside cage, on the test's X server"
  # Escape from the keyboard (cage's x11 back end reads the server's own input, not sent events).
  xdotool windowfocus "$output" key Escape
  show_pid=$cage_pid
  finish_show 20
  local status=$?
  cage_pid=""
  [ $status -eq 0 ] || fail "$how: Escape ended cage with status $status: $(tail -n 20 "$work/cage-$how.log")"
  [ -z "$(ls -A "$runtime")" ] || fail "$how: cage left $(ls -A "$runtime") in its runtime folder"
}

# The picture at the centre of each screen pixel of the output is one of the render tool's frames,
# within $2 seconds.
matches_render_within() {
  local id=$1 limit=$2 differ=""
  for _ in $(seq $((limit * 4))); do
    shot_is_render_frame "$id" && return 0
    sleep 0.25
  done
  echo "$differ screen pixels differ from the render tool's frame"
  return 1
}

echo "-- through cage's XWayland, which SDL takes where the xwayland package is installed"
kiosk_run xwayland
echo "-- natively on Wayland, as on a board without XWayland"
kiosk_run wayland SDL_VIDEODRIVER=wayland

if [ $failures -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "PASS"
