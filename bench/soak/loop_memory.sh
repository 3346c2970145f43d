#!/usr/bin/env bash
# The render tool's peak memory over a long --loop against one run: what it keeps from run to run
# shows as a peak that grows with the runs. Each count runs three times and the highest peak
# counts. Verdict "bounded" when the long loop's peak stays within 1 MB of one run's.
#
# Usage: bench/soak/loop_memory.sh BUILD DATA [RUNS]      (RUNS default 500; needs GNU time)
set -u
build=$1 data=$2 runs=${3:-500}
render="$build/tools/render/veldorin-render"
peak_kb() {  # the highest resident peak of three runs of --loop $1, in kB
  local most=0 kb
  for _ in 1 2 3; do
    kb=$(/usr/bin/time -f %M "$render" --dir "$data" --loop "$1" 2>&1 >/dev/null | tail -n 1)
    [ "$kb" -gt "$most" ] && most=$kb
  done
  echo "$most"
}
one=$(peak_kb 1)
long=$(peak_kb "$runs")
echo "loop=1 peak_kb=$one"
echo "loop=$runs peak_kb=$long"
echo "growth_kb=$((long - one))"
if [ $((long - one)) -le 1024 ]; then
  echo "verdict=bounded"
else
  echo "verdict=GROWS"
  exit 1
fi
