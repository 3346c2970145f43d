#!/usr/bin/env bash
# cpack -G DEB makes veldorin_VERSION_ARCH.deb with the two programs, the five data files in
# /usr/share/veldorin, the desktop entry, the icon at every size, the AppStream description, the
# screen savers' entries, the manual pages, the licence and the changelog, and Depends worked out
# from the shared libraries.
# Unpacked, the render tool run from an empty folder uses the package's data folder. lintian, when
# it is installed, finds no error. Skips (77) only without Debian's packaging tools.
#
# Usage: package_test.sh BUILD_DIR SOURCE_DIR VERSION
set -u
build=$(realpath "$1")
source=$(realpath "$2")
version=$3
for tool in cpack dpkg-deb dpkg-shlibdeps file; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed: skipped"; exit 77; }
done
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The architecture the build was made for (arm64 on an amd64 machine for a board), whose programs
# run through the emulator VELDORIN_TEST_EMULATOR names when it is not the machine's own.
arch=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[ -n "$arch" ] || arch=$(dpkg --print-architecture)
emulator=${VELDORIN_TEST_EMULATOR:-}
run() { ${emulator:+"$emulator"} "$@"; }
deb="$work/veldorin_${version}_${arch}.deb"
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
   [ ! -f "$deb" ]; then
  echo "FAIL: cpack made no $(basename "$deb")"
  cat "$work/cpack.log"
  exit 1
fi

# The control fields.
info=$(dpkg-deb -I "$deb")
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = veldorin ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)'"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
for library in libc6 libsdl2-2.0-0 libpng16-16 libstdc++6; do
  field Depends | grep -q "\b$library (>= " || fail "Depends lacks $library: $(field Depends)"
done
# The monitor list for --display is loaded at run time, so no library check finds it.
field Recommends | grep -q '\blibxinerama1\b' || fail "Recommends lacks libxinerama1: $(field Recommends)"
for name in Maintainer Section Description Homepage; do
  [ -n "$(field $name)" ] || fail "no $name in: $info"
done
# A maintainer a user can write to: a name and an address, none of the reserved example domains.
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\ ]+@[a-z0-9.-]+\.[a-z]+\>$ ]] &&
  ! [[ "$(field Maintainer)" =~ example|invalid|localhost ]] ||
  fail "the Maintainer is no name and address: '$(field Maintainer)'"

# The files.
root="$work/root"
dpkg-deb -x "$deb" "$root"
# Programs for the processor the package says it is for.
case "$arch" in
  amd64) machine="x86-64" ;;
  arm64) machine="ARM aarch64" ;;
  *) machine="" ;;
esac
for program in veldorin veldorin-render; do
  [ -x "$root/usr/bin/$program" ] || fail "no /usr/bin/$program"
  [ -z "$machine" ] || file -b "$root/usr/bin/$program" | grep -q "^ELF 64-bit LSB .*, $machine," ||
    fail "/usr/bin/$program is not for $arch: $(file -b "$root/usr/bin/$program")"
done
for name in VELD1.GFX VELD2.GFX VELDV1.PAL VELDV2.PAL VELDV3.PAL; do
  cmp -s "$build/data/$name" "$root/usr/share/veldorin/$name" || fail "/usr/share/veldorin/$name"
done
entry="$root/usr/share/applications/veldorin.desktop"
for line in 'Type=Application' 'Name=Veldorin' 'Exec="/usr/bin/veldorin"' 'Icon=veldorin' \
            'Path=/usr/share/veldorin' 'Terminal=false'; do
  grep -qxF "$line" "$entry" 2>/dev/null || fail "the desktop entry lacks $line"
done
# The screen savers' entries: the desktop entry the MATE, Xfce and GNOME screen savers list, and
# the hack description of xscreensaver's settings, both running the installed show over and over,
# silent.
saver="$root/usr/share/applications/screensavers/veldorin.desktop"
for line in 'Type=Application' 'Name=Veldorin' 'TryExec=/usr/bin/veldorin' \
            'Exec="/usr/bin/veldorin" --data "/usr/share/veldorin" --loop --mute' 'Categories=Screensaver;'; do
  grep -qxF "$line" "$saver" 2>/dev/null || fail "the screen savers' entry lacks $line"
done
hack="$root/usr/share/xscreensaver/config/veldorin.xml"
if command -v xmllint >/dev/null 2>&1; then
  [ "$(xmllint --xpath 'string(/screensaver/@name)' "$hack" 2>&1)" = veldorin ] ||
    fail "the hack description is not that of veldorin: $(xmllint --noout "$hack" 2>&1)"
  # The settings write the command's arguments in order, then, for a box, its arg-set when ticked
  # or its arg-unset when cleared: the silent box is ticked at first (it has no arg-set), and
  # clearing it gives --sound after --mute, which the last of them decides.
  arguments=$(xmllint --xpath '/screensaver/command/@arg' "$hack" | sed 's/^ *arg="\(.*\)"$/\1/' | paste -sd' ')
  [ "$arguments" = "--root --loop --mute" ] ||
    fail "the hack description runs the show with '$arguments', not on the screen saver's window, over and over, silent"
  [ "$(xmllint --xpath 'string(/screensaver/boolean[@id="mute"]/@arg-set)' "$hack")" = "" ] &&
    [ "$(xmllint --xpath 'string(/screensaver/boolean[@id="mute"]/@arg-unset)' "$hack")" = --sound ] ||
    fail "the hack description's silent box is not ticked at first, or does not give the sound when cleared"
else
  grep -q '<screensaver name="veldorin"' "$hack" 2>/dev/null || fail "no hack description"
fi

for size in 16 32 48 64 128 256; do
  icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/veldorin.png"
  file -b "$icon" 2>/dev/null | grep -q "^PNG image data, $size x $size," ||
    fail "the ${size}x$size icon: $(file -b "$icon" 2>&1)"
done
metainfo="$root/usr/share/metainfo/org.veldorin.Veldorin.metainfo.xml"
grep -q '<launchable type="desktop-id">veldorin.desktop</launchable>' "$metainfo" 2>/dev/null ||
  fail "the AppStream description does not launch the desktop entry"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the AppStream description lacks $version"
for page in man6/veldorin.6 man1/veldorin-render.1; do
  zcat "$root/usr/share/man/$page.gz" 2>/dev/null | cmp -s - "$source/dist/$(basename "$page")" ||
    fail "the manual page $page"
done
cmp -s "$source/LICENSE" "$root/usr/share/doc/veldorin/copyright" || fail "the licence"
zcat "$root/usr/share/doc/veldorin/changelog.gz" 2>/dev/null | head -1 | grep -q "^veldorin ($version)" ||
  fail "the changelog does not start with $version"
# Nothing else: a file here that is not checked above is a file nobody meant to ship.
expected=$(cat <<LIST
usr/bin/veldorin
usr/bin/veldorin-render
usr/lib/systemd/user/veldorin.service
usr/share/applications/screensavers/veldorin.desktop
usr/share/applications/veldorin.desktop
usr/share/doc/veldorin/changelog.gz
usr/share/doc/veldorin/copyright
usr/share/doc/veldorin/examples/veldorin-kiosk.service
$(for s in 128 16 256 32 48 64; do echo "usr/share/icons/hicolor/${s}x$s/apps/veldorin.png"; done)
usr/share/man/man1/veldorin-render.1.gz
usr/share/man/man6/veldorin.6.gz
usr/share/metainfo/org.veldorin.Veldorin.metainfo.xml
usr/share/veldorin/VELD1.GFX
usr/share/veldorin/VELD2.GFX
usr/share/veldorin/VELDV1.PAL
usr/share/veldorin/VELDV2.PAL
usr/share/veldorin/VELDV3.PAL
usr/share/xscreensaver/config/veldorin.xml
LIST
)
shipped=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
[ "$shipped" = "$(echo "$expected" | LC_ALL=C sort)" ] ||
  fail "the package holds other files: $(diff <(echo "$expected" | LC_ALL=C sort) <(echo "$shipped"))"

# The unpacked programs: their version, and the render tool from an empty folder, which runs the
# show in the package's data folder and says so.
[ "$(run "$root/usr/bin/veldorin" --version)" = "veldorin $version" ] || fail "veldorin --version"
empty="$work/empty"
mkdir "$empty"
(cd "$empty" && run "$root/usr/bin/veldorin-render" --until 3 --trace "$work/trace.jsonl" \
  </dev/null >"$work/out" 2>"$work/err")
status=$?
[ $status -eq 0 ] || fail "veldorin-render from an empty folder: status $status: $(cat "$work/err")"
[ -s "$work/out" ] && fail "veldorin-render wrote a report: $(cat "$work/out")"
[ "$(cat "$work/err")" = "veldorin-render: no data files in $(realpath "$empty"); the show runs in $root/usr/share/veldorin, the installed data folder" ] ||
  fail "veldorin-render told: $(cat "$work/err")"
# The trace read as JSON, never searched as text.
trace() { python3 "$source/scripts/trace_events.py" "$@"; }
[ "$(trace field "$work/trace.jsonl" ev 2>&1 | tail -n 1)" = exit ] &&
  [ "$(trace field "$work/trace.jsonl" status ev=exit)" = 0 ] ||
  fail "the trace does not end with the show's exit: $(tail -n 1 "$work/trace.jsonl" 2>&1)"
trace has "$work/trace.jsonl" ev=scene 2>/dev/null || fail "the show ran no scene"
[ -z "$(ls -A "$empty")" ] || fail "the show wrote into the folder it started in: $(ls -A "$empty")"

if command -v lintian >/dev/null 2>&1; then
  # lintian leaves a database of its own in the temporary folder: in ours, removed with it.
  TMPDIR="$work" lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || {
    fail "lintian finds errors:"
    grep -v 'root privileges' "$work/lintian.log"
  }
fi

if [ $failures -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "package checks passed"
