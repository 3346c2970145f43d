#!/usr/bin/env bash
# The whole show measured against the photosensitivity guideline's flash rules: the render tool
# writes every frame of the whole screen at 320 x 200 (about 9400 of them, some 60 MB) into a
# folder of its own under the temporary folder, veldorin-flash-bench reads them, and the folder
# goes, also when the run is interrupted. Prints the bench's figures; its status is the bench's
# (0: no second exceeds the threshold, 1: one does).
#
# Usage: bench/flashes/measure_flashes.sh BUILD_DIR [--seconds] [--start-time HH:MM:SS.cc]
set -eu
build=${1:?usage: measure_flashes.sh BUILD_DIR [--seconds] [--start-time HH:MM:SS.cc]}
shift
render=$build/tools/render/veldorin-render
bench=$build/bench/flashes/veldorin-flash-bench
for program in "$render" "$bench"; do
  [ -x "$program" ] || { echo "measure_flashes.sh: no $program (build $build first)" >&2; exit 2; }
done
bench_options=() render_options=()
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) bench_options+=(--seconds) ;;
    --start-time) render_options+=(--start-time "${2:?--start-time needs a value}"); shift ;;
    *) echo "measure_flashes.sh: unknown option '$1'" >&2; exit 2 ;;
  esac
  shift
done
work=$(mktemp -d "${TMPDIR:-/tmp}/veldorin-flashes.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
# Every frame at the display's own rate, one screen pixel a picture pixel: what any display shows
# is a selection of these.
"$render" --dir "$build/data" --quiet --scale 1 --square-pixels --frames "$work/frames" \
  "${render_options[@]}"
status=0
"$bench" "${bench_options[@]}" "$work/frames" || status=$?
exit $status
