#!/usr/bin/env bash
# What cmake --install puts in place for desktops and software centres passes their validators:
# both desktop entries (the menu's and the screen savers') under desktop-file-validate, the
# AppStream description under appstreamcli, with neither an error nor a warning (hints and infos
# are printed, not failed). The description names the id its file is named after, launches an
# installed desktop entry, and its screenshot is docs/scene.png at the size it states. MATE's
# screen saver, reading its menu as it does, lists the screen savers' entry. Skips (77) only
# without the validators.
#
# Usage: entries_validate_test.sh BUILD_DIR SOURCE_DIR
set -u
build=$(realpath "$1")
source=$(realpath "$2")
for tool in desktop-file-validate appstreamcli xmllint; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed: skipped"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Under usr of a root, as the package lays it out, so that appstreamcli can read the tree whole.
prefix="$work/root/usr"
if ! cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  echo "FAIL: cmake --install failed"
  cat "$work/install.log"
  exit 1
fi

# desktop-file-validate fails only on errors; a warning is a fault here too.
for entry in "$prefix/share/applications/veldorin.desktop" \
             "$prefix/share/applications/screensavers/veldorin.desktop"; do
  echo "-- desktop-file-validate ${entry#"$prefix/"}"
  desktop-file-validate "$entry" >"$work/validate.log" 2>&1
  status=$?
  cat "$work/validate.log"
  [ $status -eq 0 ] || fail "desktop-file-validate: status $status for $entry"
  grep -qE '^[^:]*: (error|warning):' "$work/validate.log" && fail "$entry has errors or warnings"
done

metainfos=("$prefix"/share/metainfo/*.metainfo.xml)
[ ${#metainfos[@]} -eq 1 ] && [ -f "${metainfos[0]}" ] ||
  { echo "FAIL: not one AppStream description: ${metainfos[*]}"; exit 1; }
metainfo=${metainfos[0]}
# The tree as a software centre's compose reads it: the description with the desktop entry it
# launches beside it.
echo "-- appstreamcli validate-tree (${metainfo#"$prefix/"})"
appstreamcli validate-tree --no-net --explain "$work/root" >"$work/appstream.log" 2>&1
status=$?
cat "$work/appstream.log"
[ $status -eq 0 ] || fail "appstreamcli validate-tree: status $status"
grep -qE '^ *[EW]: ' "$work/appstream.log" && fail "the AppStream description has errors or warnings"

value() { xmllint --xpath "string($1)" "$metainfo" 2>/dev/null; }
id=$(value /component/id)
[ "$(basename "$metainfo")" = "$id.metainfo.xml" ] ||
  fail "the AppStream description of '$id' is named $(basename "$metainfo")"
[[ "$id" =~ ^[a-z][a-z0-9]*(\.[a-z][a-z0-9]*)+\.[A-Za-z][A-Za-z0-9]*$ ]] ||
  fail "the id '$id' is not of reverse-DNS form"
launchable=$(value '/component/launchable[@type="desktop-id"]')
[ -f "$prefix/share/applications/$launchable" ] ||
  fail "the AppStream description launches '$launchable', which is not installed"
icon=$(sed -n 's/^Icon=//p' "$prefix/share/applications/$launchable" 2>/dev/null)
[ -f "$prefix/share/icons/hicolor/256x256/apps/$icon.png" ] ||
  fail "the desktop entry's icon '$icon' is not installed at 256 px"
for field in '/component/url[@type="homepage"]' /component/developer_name \
             '/component/content_rating/@type' '/component/screenshots/screenshot/image'; do
  [ -n "$(value "$field")" ] || fail "the AppStream description has no $field"
done
# The screenshot is the README's picture, at the size the description gives.
image=$(value '/component/screenshots/screenshot/image')
shot="$source/docs/$(basename "$image")"
width=$(value '/component/screenshots/screenshot/image/@width')
height=$(value '/component/screenshots/screenshot/image/@height')
file -b "$shot" 2>/dev/null | grep -q "^PNG image data, $width x $height," ||
  fail "the screenshot $image is not docs/$(basename "$image") at $width x $height: $(file -b "$shot" 2>&1)"

# MATE's screen saver offers the installed entry: its settings and daemon read the entries of the
# Screensaver category through libmate-menu, under the desktop the session names.
echo "-- the screen savers MATE's screen saver lists"
python=""
for candidate in /usr/bin/python3 python3; do
  if "$candidate" -c 'import gi; gi.require_version("MateMenu", "2.0")' 2>/dev/null; then
    python=$candidate
    break
  fi
done
if [ -z "$python" ] || [ ! -f /etc/xdg/menus/mate-screensavers.menu ]; then
  fail "no libmate-menu for python3 or no mate-screensavers.menu (gir1.2-matemenu-2.0, mate-screensaver-common)"
else
  mkdir "$work/home"
  XDG_DATA_HOME="$work/home" XDG_DATA_DIRS="$prefix/share:/usr/share" XDG_CURRENT_DESKTOP=MATE \
    "$python" "$(dirname "$0")/screensaver_menu.py" >"$work/savers" 2>&1 ||
    fail "the screen savers' menu could not be read: $(cat "$work/savers")"
  grep -qxF "screensavers-veldorin.desktop $prefix/share/applications/screensavers/veldorin.desktop" \
    "$work/savers" || fail "MATE's screen saver does not list the show: $(cat "$work/savers")"
fi

[ $failures -eq 0 ] || exit 1
echo "the desktop entries and the AppStream description pass their validators"
