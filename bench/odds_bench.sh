#!/usr/bin/env bash
# Times the odds analyzer: all four game styles on 1, 2, 4, 8 and all of
# the machine's threads, three runs each, as reported by the tool itself
# (--timing, the platform's monotonic clock: each game style, then the
# whole run with printing), plus the wall time of each run and the load.
# Usage: bench/odds_bench.sh [path/to/holddraw-odds]
set -euo pipefail
tool=${1:-build/holddraw-odds}
if [ ! -x "$tool" ]; then
  echo "odds_bench: $tool is not a built holddraw-odds" >&2
  exit 1
fi
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for threads in 1 2 4 8 "$(nproc)"; do
  for run in 1 2 3; do
    start=$(date +%s%N)
    "$tool" --threads "$threads" --timing 2>&1 >/dev/null | sed 's/^holddraw-odds: /  /'
    end=$(date +%s%N)
    echo "all four game styles on $threads thread(s), run $run: $(( (end - start) / 1000000 )) ms wall"
  done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
