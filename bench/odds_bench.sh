#!/usr/bin/env bash
# Times the odds analyzer: all four game styles on 1, 2, 4 and 8 threads,
# as reported by the tool itself (--timing, the platform's monotonic clock),
# plus the wall time of each whole run.
# Usage: bench/odds_bench.sh [path/to/holddraw-odds]
set -euo pipefail
tool=${1:-build/holddraw-odds}
if [ ! -x "$tool" ]; then
  echo "odds_bench: $tool is not a built holddraw-odds" >&2
  exit 1
fi
for threads in 1 2 4 8; do
  start=$(date +%s%N)
  "$tool" --threads "$threads" --timing 2>&1 >/dev/null | sed 's/^holddraw-odds: /  /'
  end=$(date +%s%N)
  echo "all four game styles on $threads thread(s): $(( (end - start) / 1000000 )) ms wall"
done
