#!/usr/bin/env bash
# The show and the screen saver. In a window of its own, and looping on the wall, the show keeps
# the screen saver away: it asks the desktop's screen saver on the session bus to hold off, or,
# with none there, the X server's own. In a window a screen saver or another program hands it
# (--window-id, XSCREENSAVER_WINDOW, --root, -root) it never does: not one call to the desktop's
# screen saver, and the X server blanks the screen on time. --root draws into XSCREENSAVER_WINDOW
# when that is set, else into the root window. A message bus of the test's own with a stand-in
# screen saver on it records the calls; the X server's state is read through its screen-saver
# extension. And no program is ever started through an empty or relative entry of PATH from the
# data folder the show runs in, nor a message bus launched for it. --root does not go with another
# window, and the last of --mute and --sound decides. Skips (77) only without Xvfb.
#
# Usage: screen_saver_test.sh VELDORIN DATA_WRITER TEST_WINDOW [RENDER]
set -u
veldorin=$(realpath "$1")
write_data=$(realpath "$2")
test_window=$(realpath "$3")
render=${4:+$(realpath "$4")}

here=$(dirname "$(realpath "$0")")
. "$here/x_session.sh"
. "$here/picture_checks.sh"

# The system's python, which has the message-bus bindings (another python first on PATH may not).
python=""
for candidate in /usr/bin/python3 python3; do
  if "$candidate" -c 'import dbus, dbus.mainloop.glib; from gi.repository import GLib' 2>/dev/null; then
    python=$candidate
    break
  fi
done
[ -n "$python" ] || { echo "FAIL: no python3 with its dbus and gi modules (python3-dbus, python3-gi)"; exit 1; }
command -v dbus-daemon >/dev/null || { echo "FAIL: dbus-daemon is not installed"; exit 1; }

bus_pid=""
stand_in_pid=""
window_pid=""
stop_stand_in() {
  [ -n "$stand_in_pid" ] && kill "$stand_in_pid" 2>/dev/null && wait "$stand_in_pid" 2>/dev/null
  stand_in_pid=""
}
trap '[ -n "$window_pid" ] && kill "$window_pid" 2>/dev/null; stop_stand_in;
      [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null; cleanup' EXIT

mkdir "$work/data"
"$write_data" "$work/data" || { echo "FAIL: cannot write the data files"; exit 1; }
render_frames "$render" "$work/data"

# A session bus of the test's own, in its scratch folder.
cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$work</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
dbus-daemon --config-file="$work/bus.conf" --nofork --print-address=3 3>"$work/bus" 2>"$work/bus.log" &
bus_pid=$!
for _ in $(seq 100); do
  [ -s "$work/bus" ] && break
  sleep 0.1
done
[ -s "$work/bus" ] || { echo "FAIL: the session bus did not start: $(cat "$work/bus.log")"; exit 1; }
export DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus")

start_stand_in() {
  : >"$work/calls"
  "$python" "$here/screen_saver_stand_in.py" "$work/calls" >"$work/stand_in" 2>&1 &
  stand_in_pid=$!
  for _ in $(seq 300); do
    [ "$(cat "$work/stand_in")" = ready ] && return 0
    kill -0 "$stand_in_pid" 2>/dev/null || break
    sleep 0.1
  done
  cat "$work/stand_in"
  return 1
}

open_test_window() {  # WIDTH HEIGHT: sets window and window_pid
  coproc TEST_WINDOW { exec "$test_window" "$1" "$2"; }
  window_pid=$TEST_WINDOW_PID
  window=""
  read -r -t 30 window <&"${TEST_WINDOW[0]}"
  [ -n "$window" ]
}
close_test_window() {
  echo destroy >&"${TEST_WINDOW[1]}"
  wait "$window_pid" 2>/dev/null
  window_pid=""
}
root=$("$test_window" root)

# Starts the show in MODE and waits until its picture is up: sets `shown_in`, the window that shows
# it (empty when none does).
#   own, loop: its own window (--loop); window-id: --window-id of a test window;
#   variable: XSCREENSAVER_WINDOW of a test window; root-variable: --root with XSCREENSAVER_WINDOW;
#   root: -root without it, the root window.
start_in_mode() {
  local mode=$1 args=(--mute) variable=""
  case $mode in
    loop) args+=(--loop) ;;
    window-id) args+=(--window-id "$window") ;;
    variable) variable=$window ;;
    root-variable) args+=(--root); variable=$window ;;
    root) args+=(-root) ;;
  esac
  (cd "$work/data" || exit 1
    if [ -n "$variable" ]; then export XSCREENSAVER_WINDOW=$variable; else unset XSCREENSAVER_WINDOW; fi
    exec "$veldorin" "${args[@]}" </dev/null >"$work/out" 2>"$work/err") &
  show_pid=$!
  case $mode in
    own | loop) shown_in=$(find_window) || shown_in="" ;;
    root) shown_in=$root ;;
    *) shown_in=$window ;;
  esac
  [ -n "$shown_in" ] && shows_band "$shown_in" 30 || shown_in=""
}

# Ends the show started last by SIGTERM, as a screen saver daemon does.
end_show() {
  kill -TERM "$show_pid" 2>/dev/null
  finish_show 10
  local status=$?
  [ $status -eq 143 ] || fail "$1: SIGTERM ended the show with status $status"
}

count() { grep -c "^$1" "$work/calls"; }

modes="own loop window-id variable root-variable root"

echo "-- the desktop's screen saver, asked on the session bus"
start_stand_in || { echo "FAIL: the stand-in screen saver did not start"; exit 1; }
for mode in $modes; do
  case $mode in window-id | variable | root-variable) open_test_window 640 480 ||
    fail "$mode: the test window did not open" ;; esac
  : >"$work/calls"
  start_in_mode "$mode"
  if [ -n "$shown_in" ]; then
    matches_render "$shown_in" || fail "$mode: the picture is not the render tool's frame"
    # What is asked at the video's start is in by the time the picture fades in; a second more
    # for anything late.
    sleep 1
    inhibits=$(count Inhibit)
    simulated=$(count SimulateUserActivity)
    case $mode in
      own | loop)
        [ "$inhibits" -eq 1 ] || fail "$mode: $inhibits calls of Inhibit, not 1"
        ;;
      *)
        [ "$inhibits" -eq 0 ] && [ "$simulated" -eq 0 ] ||
          fail "$mode: the show asked the screen saver to hold off: $(tr '\n' ';' <"$work/calls")"
        ;;
    esac
  else
    fail "$mode: the show's picture did not come: $(cat "$work/err")"
  fi
  end_show "$mode"
  # The hold is let go as the show ends.
  [ "$(count UnInhibit)" -eq "$(count Inhibit)" ] ||
    fail "$mode: $(count Inhibit) calls of Inhibit, $(count UnInhibit) of UnInhibit"
  echo "calls: $mode Inhibit $(count Inhibit) UnInhibit $(count UnInhibit) SimulateUserActivity $(count SimulateUserActivity)"
  [ -n "$window_pid" ] && close_test_window
done
stop_stand_in

echo "-- the X server's own screen saver, with none on the session bus"
# Nobody answers on the bus: the show's own window holds the X server's screen saver off itself.
for mode in $modes; do
  case $mode in window-id | variable | root-variable) open_test_window 640 480 ||
    fail "$mode: the test window did not open" ;; esac
  start_in_mode "$mode"
  if [ -n "$shown_in" ]; then
    state=$("$python" "$here/saver_state.py" 1 4)
    want=on
    case $mode in own | loop) want=off ;; esac
    [ "$state" = $want ] || fail "$mode: the X server's screen saver is '$state' after 1 s, not $want"
    echo "X screen saver: $mode $state"
  else
    fail "$mode: the show's picture did not come: $(cat "$work/err")"
  fi
  end_show "$mode"
  [ -n "$window_pid" ] && close_test_window
done

echo "-- no program from the data folder through PATH, no message bus launched"
# What a library runs by name the show would find, from its data folder, through the empty entry
# at the end of PATH; and without a session bus the message-bus library would launch one.
printf '#!/bin/sh\ntouch "%s/marker"\nexit 1\n' "$work" >"$work/data/dbus-launch"
chmod +x "$work/data/dbus-launch"
(cd "$work/data" && unset DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR &&
  PATH=/usr/bin:/bin: exec "$veldorin" --mute </dev/null >"$work/out" 2>"$work/err") &
show_pid=$!
if id=$(find_window) && shows_band "$id" 30; then
  sleep 1
  [ -e "$work/marker" ] && fail "the show ran the dbus-launch of its data folder"
  launched=""
  for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    [ "$pid" = "$bus_pid" ] && continue  # the test's own
    case $(cat "/proc/$pid/comm" 2>/dev/null) in dbus-launch | dbus-daemon) ;; *) continue ;; esac
    tr '\0' '\n' <"$environ" 2>/dev/null | grep -qx "DISPLAY=$DISPLAY" && launched+=" $pid"
  done
  [ -z "$launched" ] || fail "a message bus was launched for the show:$launched"
  [ -s "$work/err" ] && fail "the show told on standard error: $(cat "$work/err")"
else
  fail "the show's window did not show its picture: $(cat "$work/err")"
fi
end_show "PATH"
[ -e "$work/marker" ] && fail "the show ran the dbus-launch of its data folder"

echo "-- --root with a window named otherwise is a usage error; the last of --mute and --sound counts"
for other in "--window-id 0x400001" --fullscreen; do
  for root_option in --root -root; do
    "$veldorin" $root_option $other </dev/null >"$work/out" 2>"$work/err"
    status=$?
    [ $status -eq 2 ] || fail "$root_option $other: status $status"
    [ "$(head -1 "$work/err")" = "veldorin: '--root' and '${other% *}' do not go together: each names the window to draw into" ] ||
      fail "$root_option $other is told as '$(head -1 "$work/err")'"
  done
done
# A sound device that cannot be had is told when the show opens it, and only then.
for order in "--mute --sound" "--sound --mute"; do
  (cd "$work/data" && SDL_AUDIODRIVER=no-such-driver exec "$veldorin" $order </dev/null \
    >"$work/out" 2>"$work/err") &
  show_pid=$!
  if id=$(find_window) && shows_band "$id" 30; then
    told=$(grep -c "no sound" "$work/err")
    want=1
    [ "$order" = "--sound --mute" ] && want=0
    [ "$told" = $want ] || fail "$order: the sound device was told of $told times: $(cat "$work/err")"
  else
    fail "$order: the show's window did not show its picture: $(cat "$work/err")"
  fi
  end_show "$order"
done

if [ $failures -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all screen saver checks passed"
