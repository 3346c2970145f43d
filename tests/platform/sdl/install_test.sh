#!/usr/bin/env bash
# `cmake --install` puts the show, its data files and a desktop entry in place, and the entry
# starts the show in the folder of its data files, as a desktop menu would (standard input from
# /dev/null): the show finds its files and its picture fades in. Skips (77) only without Xvfb.
#
# Usage: install_test.sh BUILD_DIR DATA_WRITER
set -u
build=$(realpath "$1")
write_data=$(realpath "$2")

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

if [ $failures -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "installed show checks passed"
