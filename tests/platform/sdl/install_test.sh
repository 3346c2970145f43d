#!/usr/bin/env bash
# `cmake --install` puts the show, its data files and a desktop entry in place, and the entry
# starts the show in the folder of its data files, as a desktop menu would (standard input from
# /dev/null): the show finds its files and its picture fades in. The screen savers' entry starts
# the installed show from a folder without data files, in the window a daemon hands it by
# XSCREENSAVER_WINDOW, in the installed data folder it names, until that window goes. Skips (77) only without Xvfb.
#
# Usage: install_test.sh BUILD_DIR DATA_WRITER TEST_WINDOW
set -u
build=$(realpath "$1")
write_data=$(realpath "$2")
test_window=$(realpath "$3")

here=$(dirname "$(realpath "$0")")
. "$here/x_session.sh"

prefix="$work/prefix"
if ! cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  echo "FAIL: cmake --install failed"
  cat "$work/install.log"
  exit 1
fi

entry="$prefix/share/applications/veldorin.desktop"
[ -x "$prefix/bin/veldorin" ] || fail "no veldorin in $prefix/bin"
[ -f "$entry" ] || { echo "FAIL: no desktop entry"; exit 1; }
for line in "Type=Application" "Name=Veldorin" "Terminal=false"; do
  grep -qx "$line" "$entry" || fail "the desktop entry lacks $line"
done
program=$(sed -n 's/^Exec=//p' "$entry" | tr -d '"')
data=$(sed -n 's/^Path=//p' "$entry")
[ "$program" = "$prefix/bin/veldorin" ] || fail "the entry runs '$program'"
[ "$data" = "$prefix/share/veldorin" ] || fail "the entry starts in '$data'"

names="VELD1.GFX VELD2.GFX VELDV1.PAL VELDV2.PAL VELDV3.PAL"
if [ -f "$build/data/VELD1.GFX" ]; then
  for name in $names; do
    cmp -s "$build/data/$name" "$data/$name" || fail "$name was not installed"
  done
else
  # The build has not made the art: stand-ins in the installed folder let the entry be tried.
  mkdir -p "$data"
  "$write_data" "$data"
fi

(cd "$data" && exec "$program" </dev/null >"$work/out" 2>"$work/err") &
show_pid=$!
if id=$(find_window); then
  # The picture fades in: something on the screen is no longer black.
  lit=""
  for _ in $(seq 120); do
    xwd -id "$id" -silent >"$work/shot.xwd" 2>/dev/null &&
      lit=$(convert "$work/shot.xwd" -format '%[fx:maxima.r+maxima.g+maxima.b > 0.2]' info:)
    [ "$lit" = "1" ] && break
    kill -0 "$show_pid" 2>/dev/null || break
    sleep 0.25
  done
  [ "$lit" = "1" ] || fail "the installed show shows no picture: $(cat "$work/out")"
  xdotool windowclose "$id"
  finish_show 10
  status=$?
  [ $status -eq 0 ] || fail "the installed show ended with status $status"
else
  fail "the installed show opened no window: $(cat "$work/out" "$work/err")"
fi

echo "-- the screen savers' entry"
saver="$prefix/share/applications/screensavers/veldorin.desktop"
[ -f "$saver" ] || fail "no screen savers' entry"
grep -qx "TryExec=$prefix/bin/veldorin" "$saver" || fail "the screen savers' entry tries no $prefix/bin/veldorin"
grep -qx "Categories=Screensaver;" "$saver" || fail "the screen savers' entry is not in their category"
[ -f "$prefix/share/xscreensaver/config/veldorin.xml" ] || fail "no hack description for xscreensaver"
read -r -a command <<<"$(sed -n 's/^Exec=//p' "$saver" | tr -d '"')"
[ "${command[0]}" = "$prefix/bin/veldorin" ] || fail "the screen savers' entry runs '${command[0]}'"
[ "${command[1]} ${command[2]}" = "--data $prefix/share/veldorin" ] ||
  fail "the screen savers' entry does not name the installed data folder: ${command[*]}"
# Each of its options is one the show takes.
"$prefix/bin/veldorin" --help >"$work/help"
tried=("${command[0]}")
for option in "${command[@]:1}"; do
  if [ "${option#--}" = "$option" ]; then
    tried+=("$option")  # the value of the option before it
  elif grep -q "^  $option\b" "$work/help"; then
    tried+=("$option")
  else
    fail "the screen savers' entry gives $option, which the show does not take"
  fi
done
coproc SAVER_WINDOW { exec "$test_window" 800 400; }
saver_window=""
read -r -t 30 saver_window <&"${SAVER_WINDOW[0]}"
mkdir "$work/elsewhere"
(cd "$work/elsewhere" && XSCREENSAVER_WINDOW=$saver_window exec "${tried[@]}" </dev/null \
  >"$work/out" 2>"$work/err") &
show_pid=$!
# The picture fades in between black bars, where the window's own background was white.
drawn=""
for _ in $(seq 120); do
  if xwd -id "$saver_window" -silent >"$work/shot.xwd" 2>/dev/null; then
    bar=$(convert "$work/shot.xwd" -crop 120x400+0+0 -format '%[fx:maxima.r+maxima.g+maxima.b]' info:)
    lit=$(convert "$work/shot.xwd" -crop 530x400+135+0 -format '%[fx:maxima.r+maxima.g+maxima.b > 0.2]' info:)
    [ "$bar" = 0 ] && [ "$lit" = 1 ] && drawn=1 && break
  fi
  kill -0 "$show_pid" 2>/dev/null || break
  sleep 0.25
done
[ -n "$drawn" ] || fail "the screen savers' entry draws no picture in its window: $(cat "$work/out" "$work/err")"
# Screen savers may show what a program writes on standard error over its picture: nothing here.
[ -s "$work/err" ] && fail "the screen saver told on standard error: $(cat "$work/err")"
echo destroy >&"${SAVER_WINDOW[1]}"
finish_show 5
status=$?
[ $status -eq 0 ] || fail "the screen saver's window going ended the show with status $status"

if [ $failures -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "installed show checks passed"
