#!/usr/bin/env bash
# Frame pacing of the real program: runs it headless for 600 paced frames at
# 60 frames per second (MIRAVETH_EXIT_AFTER_FRAMES ends it), a few times,
# and reports the time the program measured between its first and its last
# paced frame and the wall-clock time of the whole process. Target: the 600
# frames take 10 s within 1 %.
#
#   bench/frame_pacing.sh [runs] [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
build=${2:-build}
program="$build/miraveth"
[ -x "$program" ] || { echo "no $program: build first (./setup.sh)" >&2; exit 1; }

lock_folder=$(mktemp -d)
trap 'rm -rf "$lock_folder"' EXIT

for run in $(seq 1 "$runs"); do
  start=$(date +%s.%N)
  report=$(MIRAVETH_HEADLESS=1 MIRAVETH_EXIT_AFTER_FRAMES=600 XDG_RUNTIME_DIR="$lock_folder" \
    "$program" 2>&1 >/dev/null)
  end=$(date +%s.%N)
  paced=$(sed -n 's/^600 paced frames in \([0-9.]*\) s$/\1/p' <<<"$report")
  [ -n "$paced" ] || { echo "run $run: no report: $report" >&2; exit 1; }
  awk -v run="$run" -v paced="$paced" -v wall="$(echo "$end - $start" | bc)" 'BEGIN {
    printf "run %d: 600 paced frames in %.4f s (%+.3f %% of 10 s); process %.3f s\n",
           run, paced, (paced - 10) * 10, wall }'
done
