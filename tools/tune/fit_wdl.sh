#!/bin/sh
# Refits the win/draw/loss model behind UCI_ShowWDL to the engine's own
# games: builds, plays self-play games with build/datagen and the default
# evaluation (JOBS processes of GAMES games each, NODES nodes per move) and
# fits the model's curves to their results with build/wdl-fit, which writes
# src/eval/wdl_params.cpp.
#
#   tools/tune/fit_wdl.sh [SEED]
#
# Environment: GAMES (default 600), NODES (default 5000), JOBS (default 3),
# DATA (directory for the position files, default data/; out of git).
# The shipped parameters come from "tools/tune/fit_wdl.sh 1" with the defaults
# (about four minutes on three cores), then a rebuild.
set -eu
cd "$(dirname "$0")/../.."

SEED=${1:-1}
GAMES=${GAMES:-600}
NODES=${NODES:-5000}
JOBS=${JOBS:-3}
DATA=${DATA:-data}
OPENINGS=../shared/openings

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$JOBS" --target datagen wdl-fit >/dev/null

mkdir -p "$DATA"
files=""
i=0
while [ "$i" -lt "$JOBS" ]; do
    out="$DATA/wdl-seed$SEED.part$i"
    build/datagen --seed $((SEED * 100 + i)) --games "$GAMES" --nodes "$NODES" --out "$out" \
        --openings $OPENINGS/noob_3moves.epd --frc $OPENINGS/FRC_openings.epd \
        --endgames $OPENINGS/endgames.epd --frc-share 0.1 --endgame-share 0.15 2>/dev/null &
    files="$files $out"
    i=$((i + 1))
done
wait
build/wdl-fit --out src/eval/wdl_params.cpp $files
cmake --build build -j "$JOBS" >/dev/null
