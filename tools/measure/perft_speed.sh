#!/bin/sh
# Perft speed of every build: leaves per second for "perft 6" from the start
# position (119,060,324 leaves, each made, tested for legality and unmade).
#   tools/measure/perft_speed.sh [depth]      (run `make` first)
depth=${1:-6}
cd "$(dirname "$0")/../.." || exit 1
for engine in tessaryn tessaryn-popcnt tessaryn-popcnt-avx tessaryn-pext; do
    start=$(date +%s.%N)
    leaves=$(printf 'perft %s\nquit\n' "$depth" | "build/$engine") || { echo "$engine: cannot run here"; continue; }
    end=$(date +%s.%N)
    echo "$engine $leaves $start $end" | awk '{ printf "%-22s %s leaves  %.2f s  %.1f M leaves/s\n", $1, $2, $4 - $3, $2 / ($4 - $3) / 1e6 }'
done
