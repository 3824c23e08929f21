#!/bin/sh
# Builds under ThreadSanitizer in BUILD (default build-tsan/) and runs what
# shares data between threads; any data race report fails the run.
#
#   tools/check/tsan.sh search        a fixed-depth bench on 4 threads and a UCI
#                                     dialogue with go infinite, stop, ponder and ponderhit
#   tools/check/tsan.sh tests [FILTER]
#                                     the unit tests FILTER names (a gtest filter,
#                                     default the transposition table's threads tests;
#                                     'TablebaseThreads*' the first probes of unmapped tables)
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD:-$ROOT/build-tsan}
JOBS=${JOBS:-4}

usage() { sed -n '5,10p' "$0" | sed 's/^# //' >&2; exit 2; }

build() {  # TARGET
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
    cmake --build "$BUILD" -j "$JOBS" --target "$1"
}

search() {
    ENGINE=$("$ROOT/tools/best_engine.sh")
    build "$ENGINE"
    export TSAN_OPTIONS="halt_on_error=1 exitcode=66"
    LOG=$(mktemp)
    trap 'rm -f "$LOG"' EXIT

    echo "bench 7 4 16 under ThreadSanitizer"
    "$BUILD/$ENGINE" bench 7 4 16 >"$LOG" 2>&1 || { tail -60 "$LOG"; exit 1; }
    grep OVERALL "$LOG"

    echo "UCI dialogue on 4 threads under ThreadSanitizer"
    {
        echo "setoption name Threads value 4"
        echo "isready"
        echo "position startpos moves e2e4 e7e5"
        echo "go infinite"
        sleep 2
        echo "stop"
        echo "go ponder wtime 3000 btime 3000"
        sleep 1
        echo "ponderhit"
        sleep 2
        echo "setoption name MultiPV value 3"
        echo "go movetime 1000"
        sleep 2
        if [ -d "$ROOT/../shared/syzygy" ]; then
            echo "setoption name MultiPV value 1"
            echo "setoption name SyzygyPath value $ROOT/../shared/syzygy"
            echo "position fen 4k2r/8/8/8/3p4/8/2QR4/4K3 w - - 0 1"
            echo "go movetime 1500"
            sleep 2
        fi
        echo "isready"
        echo "quit"
    } | "$BUILD/$ENGINE" >"$LOG" 2>&1 || { tail -60 "$LOG"; exit 1; }
    grep -c bestmove "$LOG" | sed 's/^/bestmove lines: /'
    if grep -q "ThreadSanitizer" "$LOG"; then tail -60 "$LOG"; exit 1; fi
    echo "no data race reported"
}

case "${1:-}" in
search) [ $# -eq 1 ] || usage; search ;;
tests)
    [ $# -le 2 ] || usage
    build unit-tests
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "$BUILD/tests/unit-tests" \
        --gtest_filter="${2:-TranspositionTableThreads*}" ;;
*) usage ;;
esac
