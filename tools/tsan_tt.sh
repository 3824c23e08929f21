#!/bin/sh
# Builds the unit tests under ThreadSanitizer (in build-tsan/) and runs the
# tests that share the transposition table between threads.
# Usage: tools/tsan_tt.sh [gtest filter]
set -e
cd "$(dirname "$0")/.."
FILTER=${1:-'TranspositionTableThreads*'}
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
      -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build build-tsan -j "${JOBS:-4}" --target unit-tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" build-tsan/tests/unit-tests --gtest_filter="$FILTER"
