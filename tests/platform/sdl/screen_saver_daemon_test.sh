#!/usr/bin/env bash
# The installed show under the real screen saver daemon, xscreensaver, on an X server of the
# test's own: with the programs line the manual gives (the daemon hands its window by
# XSCREENSAVER_WINDOW) and with --root as its own hacks are written, -activate shows the show's
# picture on the screen, the render tool's frame exactly, and -deactivate leaves nothing of it
# running. Started in its home folder, the show runs in the installed data folder and says
# nothing of it on standard error, which the daemon keeps in its log. The daemon refuses to start
# its programs as root: run as root, the test runs it as nobody, in a home folder of its own.
# Skips (77) only without Xvfb.
#
# Usage: screen_saver_daemon_test.sh BUILD_DIR DATA_WRITER TEST_WINDOW RENDER
set -u
build=$(realpath "$1")
write_data=$(realpath "$2")
test_window=$(realpath "$3")
render=$(realpath "$4")

here=$(dirname "$(realpath "$0")")
. "$here/x_session.sh"
. "$here/picture_checks.sh"

for tool in xscreensaver xscreensaver-command; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
done

daemon_pid=""
# The daemon's user: the test's own, or nobody when that is root, who must reach the installed
# show and its home folder: in the scratch folder when nobody can reach into it, otherwise in a
# folder of /tmp of the test's own.
as_user=()
place=$work
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  chmod 755 "$work"
  if ! "${as_user[@]}" test -x "$work"; then
    place=$(mktemp -d /tmp/veldorin-saver-XXXXXX)
    chmod 755 "$place"
  fi
fi
trap '[ -n "$daemon_pid" ] && kill "$daemon_pid" 2>/dev/null; [ "$place" != "$work" ] && rm -rf "$place"; cleanup' EXIT

prefix="$place/prefix"
if ! cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  echo "FAIL: cmake --install failed"
  cat "$work/install.log"
  exit 1
fi
program="$prefix/bin/veldorin"
# The test's data in the installed data folder, where the daemon's programs find it.
"$write_data" "$prefix/share/veldorin" || { echo "FAIL: cannot write the data files"; exit 1; }
render_frames "$render" "$prefix/share/veldorin"

home="$place/home"
mkdir "$home"
[ "$(id -u)" -eq 0 ] && chown 65534:65534 "$home"
cat >"$home/.xscreensaver" <<CONF
mode:		one
selected:	0
timeout:	1:00:00
cycle:		0:00:00
lock:		False
splash:		False
fade:		False
unfade:		False
dpmsEnabled:	False
grabDesktopImages:	False
ignoreUninstalledPrograms:	False
programs:	\\
  "Veldorin"  veldorin --loop --mute  \\n\\
  "Veldorin (root)"  veldorin --root --loop --mute  \\n\\

CONF
[ "$(id -u)" -eq 0 ] && chown 65534:65534 "$home/.xscreensaver"
user_env=(env -i "HOME=$home" "PATH=$prefix/bin:/usr/bin:/bin" "DISPLAY=$DISPLAY"
  "SDL_AUDIODRIVER=dummy" "USER=$(id -un)" "LOGNAME=$(id -un)")
[ "$(id -u)" -eq 0 ] && user_env+=(USER=nobody LOGNAME=nobody)
command_as_user() { (cd "$home" && "${as_user[@]}" "${user_env[@]}" "$@"); }

(cd "$home" && exec "${as_user[@]}" "${user_env[@]}" xscreensaver -no-splash) \
  >"$work/daemon.log" 2>&1 &
daemon_pid=$!
ready=""
for _ in $(seq 100); do
  command_as_user xscreensaver-command -version >/dev/null 2>&1 && ready=1 && break
  kill -0 "$daemon_pid" 2>/dev/null || break
  sleep 0.2
done
[ -n "$ready" ] || { echo "FAIL: xscreensaver did not start: $(cat "$work/daemon.log")"; exit 1; }

# The shows running now, by the program's file: their process ids.
running_shows() {
  local exe pids=""
  for exe in /proc/[0-9]*/exe; do
    [ "$(readlink "$exe" 2>/dev/null)" = "$program" ] || continue
    pids+=" $(basename "$(dirname "$exe")")"
  done
  echo "$pids"
}

root=$("$test_window" root)
for hack in 1 2; do
  name="the manual's line"
  [ $hack = 2 ] && name="the --root line"
  echo "-- $name"
  asked=$(date +%s%N)
  command_as_user xscreensaver-command -select $hack >>"$work/command.log" 2>&1 ||
    fail "$name: xscreensaver-command -select $hack failed: $(cat "$work/command.log")"
  if shows_band "$root" 30; then
    echo "the picture shown $((($(date +%s%N) - asked) / 1000000)) ms after the activation"
    matches_render "$root" || fail "$name: the screen is not the render tool's frame"
    shows=$(running_shows)
    [ -n "$shows" ] || fail "$name: no show runs"
    for pid in $shows; do
      echo "running: $(tr '\0' ' ' <"/proc/$pid/cmdline")as $(stat -c %U "/proc/$pid")"
    done
  else
    fail "$name: the screen does not show the show's picture: $(cat "$work/daemon.log")"
  fi
  asked=$(date +%s%N)
  command_as_user xscreensaver-command -deactivate >>"$work/command.log" 2>&1 ||
    fail "$name: xscreensaver-command -deactivate failed: $(cat "$work/command.log")"
  left=""
  for _ in $(seq 50); do
    left=$(running_shows)
    [ -z "$left" ] && break
    sleep 0.1
  done
  [ -z "$left" ] || fail "$name: after -deactivate the show still runs:$left"
  [ -z "$left" ] && echo "no show runs $((($(date +%s%N) - asked) / 1000000)) ms after the deactivation"
done
# What the show would say on standard error the daemon shows over its picture.
grep -F "veldorin: " "$work/daemon.log" && fail "the show told the daemon's log something"

kill "$daemon_pid" 2>/dev/null
wait "$daemon_pid" 2>/dev/null
daemon_pid=""

if [ $failures -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all screen saver daemon checks passed"
