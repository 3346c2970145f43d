#!/usr/bin/env bash
# The whole show measured against the photosensitivity guideline's flash rules: the render tool
# writes every frame of the whole screen at 320 x 200 (about 9400 of them, some 60 MB) into a
# folder of its own under the temporary folder, veldorin-flash-bench reads them, and the folder
# goes, also when the run is interrupted. Prints the bench's figures, or with --markdown the
# section of BENCHMARKS.md they make (kept in bench/flashes.md, which bench/run puts in); its
# status is the bench's (0: no second exceeds the threshold, 1: one does).
#
# Usage: bench/flashes/measure_flashes.sh BUILD_DIR [--seconds | --markdown]
#        [--start-time HH:MM:SS.cc]
# After a change to the scene's colours or lamps:
#   bench/flashes/measure_flashes.sh build --markdown >bench/flashes.md
set -eu
build=${1:?usage: measure_flashes.sh BUILD_DIR [--seconds | --markdown] [--start-time HH:MM:SS.cc]}
shift
render=$build/tools/render/veldorin-render
bench=$build/bench/flashes/veldorin-flash-bench
for program in "$render" "$bench"; do
  [ -x "$program" ] || { echo "measure_flashes.sh: no $program (build $build first)" >&2; exit 2; }
done
bench_options=() render_options=() markdown=false
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) bench_options+=(--seconds) ;;
    --markdown) markdown=true ;;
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
"$bench" "${bench_options[@]}" "$work/frames" >"$work/figures" || status=$?
[ $status -le 1 ] || exit $status
if ! $markdown; then
  cat "$work/figures"
  exit $status
fi

# The value of KEY, and the show time it was found at.
value() { sed -n "s/^$1=\([^ ]*\).*/\1/p" "$work/figures"; }
when() { sed -n "s/^$1=.* at=\([^ ]*\).*/\1/p" "$work/figures"; }
pictures=$(sed -n 's/^pictures=\([0-9]*\).*/\1/p' "$work/figures")
if [ "$(value verdict)" = passes ]; then
  verdict="No second of the show exceeds the threshold of the general-flash or the red-flash rule"
else
  verdict="**Some seconds of the show exceed the threshold**: $(value general_seconds_exceeding) by the general-flash rule, $(value red_seconds_exceeding) by the red-flash rule"
fi
cat <<MARKDOWN
## Photosensitivity: flashes against WCAG 2.3.1

Measured on $(date -u +%Y-%m-%d) by \`bench/flashes/measure_flashes.sh build --markdown\` (about 5 s),
which renders every frame of the whole show ($pictures at the display's 70.086 a second, the
screen at 320 x 200) and applies the guideline's two rules to them with
\`veldorin-flash-bench\`: a general flash is a pair of opposing changes of relative luminance
by 0.10 or more where the darker state is below 0.80; a red flash a pair of opposing changes to
or from a saturated red (R / (R + G + B) >= 0.8 in linear light) by more than 0.2 in CIE 1976
u'v'. Content passes while no more than three flashes fall in any one second, or while what
flashes more often covers less than 0.006 sr, a quarter of any 10-degree visual field. The
viewing assumed is the guideline's: the 4:3 picture filling a 1024 x 768 screen at a typical
distance (a 15 to 17 inch screen 22 to 26 inches away), where a 10-degree field is 341 x 256
pixels, a third of the picture's width and height (107 x 67 of the show's pixels). Each point is
followed on its own, every one-second window starting at each frame, and the area counted is
every point flashing more than three times in that second, whether or not together: a bound
from above. A point counts an edge that moves over it as changes too, so the panorama's scroll
(from about 8 s to 18 s, two columns every clock tick) shows as fast flashing at single points,
over small areas.

$verdict.

| figure | general flashes | red flashes |
|---|---|---|
| most flashes in one second at one point | $(value general_most_flashes_a_second) (at $(when general_most_flashes_a_second) s) | $(value red_most_flashes_a_second) (at $(when red_most_flashes_a_second) s) |
| most of the screen flashing in one second | $(value general_flashing_screen_percent) % (at $(when general_flashing_screen_percent) s) | $(value red_flashing_screen_percent) % (at $(when red_flashing_screen_percent) s) |
| most of the screen flashing more than 3 times a second | $(value general_over_three_screen_percent) % | $(value red_over_three_screen_percent) % |
| most of one 10-degree field flashing more than 3 times a second (the limit: 25 %) | $(value general_over_three_field_percent) % (at $(when general_over_three_field_percent) s) | $(value red_over_three_field_percent) % |
| most flashes in one second over a quarter of some field (the limit: 3) | $(value general_large_area_flashes_a_second) (at $(when general_large_area_flashes_a_second) s) | $(value red_large_area_flashes_a_second) |
| seconds with a point flashing more than 3 times | $(value general_seconds_with_a_point_over_three) | $(value red_seconds_with_a_point_over_three) |
| seconds over the threshold | $(value general_seconds_exceeding) | $(value red_seconds_exceeding) |
MARKDOWN
exit $status
