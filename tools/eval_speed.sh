#!/bin/sh
# Static evaluations per second over the benchmark positions, caches off.
# Usage: tools/eval_speed.sh [rounds]
set -e
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j 4 --target eval-bench >/dev/null
exec build/eval-bench "$@"
