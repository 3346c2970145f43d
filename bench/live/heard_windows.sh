#!/usr/bin/env bash
# What the sink plays against the rendered show, window by window, for two builds side by side:
# the show stopped three times through each sound server (as tests/platform/sdl/real_sound_test.sh
# plays it: PulseAudio, PipeWire's own driver, pipewire-pulse), both builds' shows at once, six in
# all. For each path and build: the 0.5 s windows at 0.999 or more out of all, the least and the
# median, and the farthest onset. Used to weigh a change of the card clock follower against the
# tree it started from.
#
#   bench/live/heard_windows.sh BEFORE_BUILD_DIR AFTER_BUILD_DIR [OUT_DIR]
#
# Each build dir needs bench/live/veldorin-periods-show, tests/platform/sdl/veldorin-live-test-data
# and veldorin-heard-sound-check, and tools/render/veldorin-render. Prints a Markdown table.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
before=$(cd "${1:?usage: heard_windows.sh BEFORE_BUILD AFTER_BUILD [OUT_DIR]}" && pwd)
after=$(cd "${2:?usage: heard_windows.sh BEFORE_BUILD AFTER_BUILD [OUT_DIR]}" && pwd)
out=${3:-$(mktemp -d)}
mkdir -p "$out"
out=$(cd "$out" && pwd)
run=$root/tests/platform/sdl/real_sound_test.sh
args() {
  echo "$1/bench/live/veldorin-periods-show" "$1/tests/platform/sdl/veldorin-live-test-data" \
    "$1/tools/render/veldorin-render" "$1/tests/platform/sdl/veldorin-heard-sound-check"
}
pids=()
for build in before after; do
  dir=$before
  [ $build = after ] && dir=$after
  # shellcheck disable=SC2046
  for f in $(args "$dir"); do [ -x "$f" ] || { echo "missing: $f" >&2; exit 1; }; done
  for server in pulseaudio pipewire pipewire-pulse; do
    # shellcheck disable=SC2046
    bash "$run" "$server" $(args "$dir") >"$out/$server.$build.log" 2>&1 &
    pids+=($!)
  done
done
for pid in "${pids[@]}"; do wait "$pid" || true; done

echo "| through | windows at 0.999 or more, before / after | the least, before / after | the median, before / after | farthest onset, before / after | checks, before / after |"
echo "| --- | --- | --- | --- | --- | --- |"
for server in pulseaudio pipewire pipewire-pulse; do
  row="| $server"
  for what in exact least median onset verdict; do
    cell=""
    for build in before after; do
      log=$out/$server.$build.log
      case $what in
        exact) v=$(sed -n 's/^windows: \([0-9]*\) with sound.* \([0-9]*\) at 0.999 or more.*/\2 of \1/p' "$log") ;;
        least) v=$(sed -n 's/^windows: .*the least correlation \([0-9.]*\) (at \([0-9.]*\) s).*/\1 (\2 s)/p' "$log") ;;
        median) v=$(sed -n 's/^windows: .*the median \([0-9.]*\),.*/\1/p' "$log") ;;
        onset) v=$(sed -n 's/^onsets: .*the farthest \([0-9.]*\) ms.*/\1 ms/p' "$log") ;;
        verdict) v=failed; grep -q "^all real sound checks" "$log" && v=passed ;;
      esac
      cell="$cell${cell:+ / }${v:-?}"
    done
    row="$row | $cell"
  done
  echo "$row |"
done
echo "(logs in $out)" >&2
