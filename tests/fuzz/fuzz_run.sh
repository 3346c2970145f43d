#!/usr/bin/env bash
# One seeded, time-bounded run of a fuzz target: its seeds first, then SECONDS of fuzzing. New
# inputs go to a scratch corpus that is removed afterwards; an input that finds a fault is kept in
# FINDINGS. Fails when the fuzzer finds a fault.
#
# Usage: fuzz_run.sh TARGET SEEDS FINDINGS SECONDS [LIBFUZZER_OPTION...]
set -euo pipefail
target=$1 seeds=$2 findings=$3 seconds=$4
shift 4
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
mkdir -p "$findings"
"$target" -seed=1 -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$findings/" "$@" "$corpus" "$seeds"
