#!/usr/bin/env bash
# scripts/scene-picture, run on this build, makes docs/scene.png byte for byte: the band at 5 x 6
# with every string lit. A difference means the picture is out of date (or the script no longer
# makes the same bytes twice): run scripts/scene-picture and commit docs/scene.png. Skips (77)
# only without python3.
#
# Usage: scene_picture_test.sh BUILD_DIR SOURCE_DIR
set -u
build=$(realpath "$1")
source=$(realpath "$2")
command -v python3 >/dev/null 2>&1 || { echo "python3 is not installed: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$source/scripts/scene-picture" "$build" "$work/scene.png" || { echo "FAIL: the script failed"; exit 1; }
"$source/scripts/scene-picture" "$build" "$work/again.png" >/dev/null ||
  { echo "FAIL: the script failed the second time"; exit 1; }
cmp -s "$work/scene.png" "$work/again.png" || { echo "FAIL: two runs made different pictures"; exit 1; }
if ! cmp -s "$work/scene.png" "$source/docs/scene.png"; then
  echo "FAIL: docs/scene.png is not the picture this build makes: run scripts/scene-picture"
  exit 1
fi
echo "docs/scene.png is the picture this build makes"
