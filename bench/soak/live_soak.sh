#!/usr/bin/env bash
# The live show left on the wall: `veldorin --loop` plays RUNS whole shows back to back (two by
# default, about 4 min 30 s) in an X server of its own, with SDL's disk audio driver taking the
# sound at the card's pace (written to /dev/null). After each run ends (the trace's "run" event
# of the next, which the live host hands to its trace writer at once) the process's memory
# (VmRSS, VmHWM), open files (/proc/PID/fd) and threads (/proc/PID/task) are sampled; an Escape
# then ends the show. Prints key=value lines; fails (status 1) when any figure grew after the
# first run beyond its tolerance: RSS_TOLERANCE_KB (default 256) of resident and peak memory,
# nothing for files and threads. Runnable by hand, not part of the tests:
#
#   bench/soak/live_soak.sh BUILD_DIR [RUNS]
#
# Leaves the trace in OUT_DIR (a new temporary folder, named in the output) or in $SOAK_OUT.
set -u
build=$(cd "${1:?usage: live_soak.sh BUILD_DIR [RUNS]}" && pwd)
runs=${2:-2}
tolerance_kb=${RSS_TOLERANCE_KB:-256}
# The trace read as JSON, never searched as text.
scripts=$(cd "$(dirname "$0")/../../scripts" && pwd)
trace() { python3 "$scripts/trace_events.py" "$@"; }
veldorin=$build/src/veldorin
data=$build/data
for f in "$veldorin" "$data/VELD1.GFX"; do
  [ -e "$f" ] || { echo "missing: $f (build the tree first)" >&2; exit 1; }
done
command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb is not installed" >&2; exit 1; }
out=${SOAK_OUT:-$(mktemp -d)}
mkdir -p "$out"

xvfb_pid=""
show_pid=""
cleanup() {
  [ -n "$show_pid" ] && kill "$show_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$out/display" 2>"$out/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$out/display" ] && break; sleep 0.1; done
[ -s "$out/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$out/display")"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null

rm -f "$out/keys" "$out/trace.jsonl" "$out/trace.fifo"
mkfifo "$out/keys"
exec 4<>"$out/keys"
# The trace is followed while the show runs: through a FIFO, which the show writes directly (a
# file takes the trace only once the show has ended).
mkfifo "$out/trace.fifo"
cat "$out/trace.fifo" >"$out/trace.jsonl" &
trace_reader=$!
"$veldorin" --data "$data" --loop --trace "$out/trace.fifo" <"$out/keys" >"$out/out" 2>"$out/err" &
show_pid=$!
echo "out_dir=$out"
echo "pid=$show_pid"

since() { awk -v from="$1" -v to="$(date +%s.%N)" -v scale="$2" 'BEGIN { printf "%.1f", (to - from) * scale }'; }
status_kb() { awk -v key="$1:" '$1 == key { print $2 }' "/proc/$show_pid/status"; }
sample() {  # prints the figures of run $1 and keeps them in rss_N, hwm_N, fds_N, threads_N
  local rss hwm fds threads
  rss=$(status_kb VmRSS)
  hwm=$(status_kb VmHWM)
  fds=$(ls "/proc/$show_pid/fd" | wc -l)
  threads=$(ls "/proc/$show_pid/task" | wc -l)
  printf -v "rss_$1" %s "$rss"
  printf -v "hwm_$1" %s "$hwm"
  printf -v "fds_$1" %s "$fds"
  printf -v "threads_$1" %s "$threads"
  echo "run${1}_vmrss_kb=$rss"
  echo "run${1}_vmhwm_kb=$hwm"
  echo "run${1}_fds=$fds"
  echo "run${1}_threads=$threads"
}

started=$(date +%s.%N)
for run in $(seq "$runs"); do
  # Run N has ended when run N+1 starts; a whole show is 133.4 s.
  next=$((run + 1))
  for _ in $(seq 2000); do
    trace has "$out/trace.jsonl" ev=run number=$next 2>/dev/null && break
    kill -0 "$show_pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! trace has "$out/trace.jsonl" ev=run number=$next 2>/dev/null; then
    echo "the show did not start run $next: $(tail -n 2 "$out/err" "$out/trace.jsonl" 2>/dev/null)" >&2
    exit 1
  fi
  sample "$run"
  echo "run${run}_ended_s=$(since "$started" 1)"
done

printf '\033' >&4
asked=$(date +%s.%N)
wait "$show_pid"
status=$?
show_pid=""
exec 4>&-
wait "$trace_reader"
rm -f "$out/trace.fifo"
echo "status=$status"
echo "escape_to_exit_ms=$(since "$asked" 1000)"
echo "resync_events=$(trace count "$out/trace.jsonl" ev=resync)"
echo "sound_resync_events=$(trace count "$out/trace.jsonl" ev=sound_resync)"
paste -d= <(trace field "$out/trace.jsonl" number ev=run | sed 's/.*/run&_start_cycle/') \
  <(trace field "$out/trace.jsonl" start ev=run)

failed=0
for run in $(seq 2 "$runs"); do
  for figure in rss hwm; do
    first=${figure}_1 now=${figure}_$run
    growth=$((${!now} - ${!first}))
    echo "${figure}_growth_run${run}_kb=$growth"
    [ "$growth" -gt "$tolerance_kb" ] && failed=1
  done
  for figure in fds threads; do
    first=${figure}_1 now=${figure}_$run
    growth=$((${!now} - ${!first}))
    echo "${figure}_growth_run${run}=$growth"
    [ "$growth" -gt 0 ] && failed=1
  done
done
echo "rss_tolerance_kb=$tolerance_kb"
[ "$status" -eq 0 ] || failed=1
if [ $failed -ne 0 ]; then
  echo "verdict=grew"
  exit 1
fi
echo "verdict=steady"
