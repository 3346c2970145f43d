#!/usr/bin/env bash
# The live show's --trace written as every output is: whole under its name once the show ends, by
# Escape, a signal or the loss of its window system; a trace that cannot be written to its end (a
# full file system, `ulimit -f`) is told in one line with status 1 and leaves the earlier file as
# it was; a replaced file keeps its mode; a read-only file, or a trace naming a data file, is
# refused before the show starts. Nothing hidden is left beside it. Skips (77) only without Xvfb.
#
# A fatal report that cannot be written on standard output is said on standard error instead.
#
# Usage: live_outputs_test.sh VELDORIN DATA_WRITER
set -u
veldorin=$(realpath "$1")
write_data=$(realpath "$2")

here=$(dirname "$(realpath "$0")")
. "$here/x_session.sh"

mkdir "$work/data" "$work/out"
"$write_data" "$work/data" || { echo "FAIL: cannot write the data files"; exit 1; }
small_mounted=""
trap '[ -n "$small_mounted" ] && umount -l "$work/small"; cleanup' EXIT

# Starts the show with --trace $1 and any further options; `limit` may hold a `ulimit -f` size.
start_show() {
  local trace=$1
  shift
  # SIGQUIT's default leaves a core dump, in the data folder: none here.
  (cd "$work/data" && ulimit -c 0 && { [ -z "${limit:-}" ] || ulimit -f "$limit"; } &&
    exec env --default-signal=INT "$veldorin" --trace "$trace" "$@" </dev/null \
      >"$work/stdout" 2>"$work/err") &
  show_pid=$!
}

# The names in folder $1 that begin with a dot: hidden files left behind.
hidden_in() { find "$1" -mindepth 1 -maxdepth 1 -name '.*' | wc -l; }

# The show's own lines on standard error (a sanitizer build adds its statistics after them).
show_lines() { grep '^veldorin: ' "$work/err"; }

# The lines of a trace that are whole JSON events.
events_in() { grep -c '^{"t":.*}$' "$1" 2>/dev/null; }

# Ends the show shown in window $1 with Escape after it has run $2 seconds; its status.
escape_after() {
  sleep "$2"
  xdotool key --window "$1" Escape
  finish_show 30
}

echo "-- a trace that names a data file"
cp "$work/data/VELD2.GFX" "$work/kept"
start_show "$work/data/VELD2.GFX"
finish_show 30
status=$?
[ $status -eq 2 ] || fail "a trace naming VELD2.GFX: status $status"
[ "$(show_lines)" = "veldorin: --trace names the data file VELD2.GFX in $work/data (an output may not replace the show's input)" ] ||
  fail "a trace naming VELD2.GFX: $(cat "$work/err")"
cmp -s "$work/kept" "$work/data/VELD2.GFX" || fail "the data file was changed"
[ "$(hidden_in "$work/data")" -eq 0 ] || fail "a hidden file was left among the data"

echo "-- a read-only trace file"
printf old >"$work/out/readonly"
chmod 0444 "$work/out/readonly"
start_show "$work/out/readonly"
finish_show 30
status=$?
[ $status -eq 1 ] || fail "a read-only trace: status $status"
[ "$(show_lines)" = "veldorin: cannot write the trace $work/out/readonly: it is read-only" ] ||
  fail "a read-only trace: $(cat "$work/err")"
[ "$(cat "$work/out/readonly")" = old ] || fail "the read-only trace was replaced"

echo "-- a trace replacing a private file, the show ended by Escape and by SIGTERM"
for ending in escape TERM; do
  printf old >"$work/out/private"
  chmod 0600 "$work/out/private"
  start_show "$work/out/private"
  if id=$(find_window); then
    if [ $ending = escape ]; then
      escape_after "$id" 2
      status=$?
      expected=0
    else
      sleep 2
      kill -TERM "$show_pid"
      finish_show 30
      status=$?
      expected=143
    fi
    [ $status -eq $expected ] || fail "$ending: status $status"
    [ "$(stat -c %a "$work/out/private")" = 600 ] || fail "$ending: the trace's mode is $(stat -c %a "$work/out/private")"
    events=$(events_in "$work/out/private")
    [ "${events:-0}" -ge 5 ] || fail "$ending: the trace holds $events events"
    grep -q '"name":"end_show"' "$work/out/private" || fail "$ending: the trace does not reach the show's end"
    [ "$(show_lines | wc -l)" -eq 0 ] || fail "$ending: $(cat "$work/err")"
  else
    fail "$ending: no window appeared"
    finish_show 1
  fi
  [ "$(hidden_in "$work/out")" -eq 0 ] || fail "$ending: a hidden file was left"
done

echo "-- every other signal whose default would end the show"
for sig in QUIT USR1 USR2 ALRM; do
  printf old >"$work/out/signalled"
  start_show "$work/out/signalled"
  if find_window >/dev/null; then
    sleep 1
    kill -s "$sig" "$show_pid"
    finish_show 30
    status=$?
    [ $status -eq $((128 + $(kill -l "$sig"))) ] || fail "SIG$sig ended the show with status $status"
    events=$(events_in "$work/out/signalled")
    [ "${events:-0}" -ge 2 ] || fail "SIG$sig: the trace holds $events events"
    [ "$(show_lines | wc -l)" -eq 0 ] || fail "SIG$sig: $(cat "$work/err")"
  else
    fail "SIG$sig: no window appeared"
    finish_show 1
  fi
  [ "$(hidden_in "$work/out")" -eq 0 ] || fail "SIG$sig: a hidden file was left"
  ls "$work/data" | grep -q '^core' && fail "SIG$sig left a core dump"
done

echo "-- the window system goes away, at once and after a while"
own_xvfb_pid=""
trap 'kill "$own_xvfb_pid" 2>/dev/null; [ -n "$small_mounted" ] && umount -l "$work/small"; cleanup' EXIT
for after in 0.3 3; do
  rm -f "$work/own_display"
  Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$work/own_display" 2>/dev/null &
  own_xvfb_pid=$!
  for _ in $(seq 600); do
    [ -s "$work/own_display" ] && break
    sleep 0.1
  done
  [ -s "$work/own_display" ] || { fail "a second Xvfb did not start"; continue; }
  DISPLAY=":$(cat "$work/own_display")" start_show "$work/out/lost"
  # Counted from the window's appearing: the trace then holds the show's start.
  if DISPLAY=":$(cat "$work/own_display")" find_window >/dev/null; then
    sleep "$after"
    kill "$own_xvfb_pid"
    wait "$own_xvfb_pid" 2>/dev/null
    finish_show 30
    status=$?
    [ $status -eq 0 ] || fail "lost after $after s: status $status"
    events=$(events_in "$work/out/lost")
    [ "${events:-0}" -gt 0 ] || fail "lost after $after s: the trace holds no event"
    [ "$(tail -c 1 "$work/out/lost" | od -An -c | tr -d ' ')" = '\n' ] ||
      fail "lost after $after s: the trace ends inside a line"
    [ "$(show_lines)" = "veldorin: the connection to the window system was lost; the show ends" ] ||
      fail "lost after $after s: $(cat "$work/err")"
  else
    fail "lost after $after s: no window appeared"
    kill "$own_xvfb_pid" 2>/dev/null
    finish_show 1
  fi
  [ "$(hidden_in "$work/out")" -eq 0 ] || fail "lost after $after s: a hidden file was left"
  rm -f "$work/out/lost"
done

# A trace that cannot be written to its end: status 1 and one line, the earlier file whole.
check_failed_trace() {  # what, trace file, reason
  if id=$(find_window); then
    # Six seconds of the show trace some 2 kB.
    escape_after "$id" 6
    status=$?
    [ $status -eq 1 ] || fail "$1: status $status"
    [ "$(show_lines)" = "veldorin: cannot write the trace $2: $3" ] || fail "$1: $(cat "$work/err")"
    [ "$(cat "$2")" = old ] || fail "$1: the earlier trace was not kept"
  else
    fail "$1: no window appeared"
    finish_show 1
  fi
  [ "$(hidden_in "$(dirname "$2")")" -eq 0 ] || fail "$1: a hidden file was left"
}

echo "-- a file grown past ulimit -f"
printf old >"$work/out/limited"
limit=1 start_show "$work/out/limited"
check_failed_trace "ulimit -f" "$work/out/limited" "File too large"

echo "-- a full file system"
mkdir "$work/small"
if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=64k tmpfs "$work/small" 2>/dev/null; then
  small_mounted=yes
  printf old >"$work/small/trace"
  dd if=/dev/zero of="$work/small/filler" bs=4k 2>/dev/null
  start_show "$work/small/trace"
  check_failed_trace "a full file system" "$work/small/trace" "No space left on device"
  umount -l "$work/small"
  small_mounted=""
else
  echo "(no full file system: not root, or tmpfs cannot be mounted)"
fi

echo "-- a fatal report on a full or closed standard output"
mkdir "$work/nopictures"
cp "$work/data"/VELDV*.PAL "$work/nopictures"/
report="File not found in module VELDORIN at address [0-9A-F]{4}:[0-9A-F]{4}"
for place in full closed; do
  if [ $place = full ]; then
    (cd "$work/nopictures" && exec "$veldorin" </dev/null >/dev/full 2>"$work/err") &
    reason="No space left on device"
  else
    (cd "$work/nopictures" && exec "$veldorin" </dev/null >&- 2>"$work/err") &
    reason="it is closed"
  fi
  show_pid=$!
  finish_show 60
  status=$?
  [ $status -eq 0 ] || fail "a report on a $place standard output: status $status"
  grep -qE "^veldorin: cannot write the report on standard output \($reason\): $report$" "$work/err" ||
    fail "a report on a $place standard output is not said: $(cat "$work/err")"
  [ "$(show_lines | wc -l)" -eq 2 ] || fail "a report on a $place standard output: $(cat "$work/err")"
done

[ $failures -eq 0 ] && echo "all passed"
exit $((failures > 0))
