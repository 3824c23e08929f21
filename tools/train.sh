#!/bin/sh
# Regenerates the engine's tuned data from a seed: starting from the
# provisional piece-square tables and all-zero networks, each round plays
# self-play games with the engine as built, fits the tables and both
# networks to the positions of all rounds so far, writes them into src/eval/
# and rebuilds.
#
#   tools/train.sh SEED [ROUNDS]
#
# Environment: GAMES (per process and round, default 1200), NODES (per move,
# default 5000), JOBS (processes, default nproc - 1), DATA (directory for the
# position files, default data/; they stay out of git), LABEL_ENGINE (a UCI
# engine whose "go nodes LABEL_NODES" scores replace the self-play scores,
# default none: the engine's own scores are kept), LABEL_NODES (default 2000),
# LAMBDA (the tuner's result/score blend, default: chosen by its scan),
# PK_LAMBDA (if set, after the last round the pawn-king network is trained
# once more, from zero, on targets of this blend).
set -eu
cd "$(dirname "$0")/.."

SEED=${1:?usage: tools/train.sh SEED [ROUNDS]}
ROUNDS=${2:-2}
GAMES=${GAMES:-1200}
NODES=${NODES:-5000}
JOBS=${JOBS:-$(($(nproc) > 1 ? $(nproc) - 1 : 1))}
DATA=${DATA:-data}
LABEL_ENGINE=${LABEL_ENGINE:-}
LABEL_NODES=${LABEL_NODES:-2000}
LAMBDA=${LAMBDA:-}
PK_LAMBDA=${PK_LAMBDA:-}
OPENINGS=../shared/openings

build() { cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null && cmake --build build -j 4 >/dev/null; }

cp tools/tune/provisional_psqt_tables.cpp src/eval/psqt_tables.cpp
build
build/tuner --reset-networks pk,eg --out-dir src/eval
build

mkdir -p "$DATA"
files=""
round=1
while [ "$round" -le "$ROUNDS" ]; do
    out="$DATA/seed$SEED-round$round.txt"
    echo "round $round: $JOBS x $GAMES games at $NODES nodes per move -> $out ($(date +%T))"
    i=0
    while [ "$i" -lt "$JOBS" ]; do
        build/datagen --seed $((SEED * 1000 + round * 100 + i)) --games "$GAMES" --nodes "$NODES" \
            --out "$out.part$i" --openings $OPENINGS/noob_3moves.epd --frc $OPENINGS/FRC_openings.epd \
            --endgames $OPENINGS/endgames.epd --frc-share 0.1 --endgame-share 0.15 2>/dev/null &
        i=$((i + 1))
    done
    wait
    : > "$out"
    i=0
    while [ "$i" -lt "$JOBS" ]; do cat "$out.part$i" >> "$out" && rm -f "$out.part$i"; i=$((i + 1)); done
    echo "round $round: $(wc -l < "$out") positions ($(date +%T))"
    scale=1
    if [ -n "$LABEL_ENGINE" ]; then
        labelled="$DATA/seed$SEED-round$round-labelled.txt"
        tools/relabel.py --engine "$LABEL_ENGINE" --nodes "$LABEL_NODES" --jobs "$JOBS" --in "$out" --out "$labelled"
        echo "round $round: labelled ($(date +%T))"
        out=$labelled
        scale=fit
    fi
    files="$files --data $out"

    # Networks: learning rate 0.02, except 0.005 in round 1 on self-play
    # scores (the rates that gave the lower held-out loss, docs/tuning.md).
    rate=0.02
    [ "$round" -eq 1 ] && [ -z "$LABEL_ENGINE" ] && rate=0.005
    log="$DATA/seed$SEED-round$round.log"
    build/tuner $files --seed "$SEED" --net-rate $rate --score-scale $scale ${LAMBDA:+--lambda "$LAMBDA"} \
        --out-dir src/eval > "$log" || { cat "$log"; exit 1; }
    cat "$log"
    build
    round=$((round + 1))
done

if [ -n "$PK_LAMBDA" ]; then
    echo "pawn-king network from zero, lambda $PK_LAMBDA ($(date +%T))"
    build/tuner --reset-networks pk --out-dir src/eval
    build
    log="$DATA/seed$SEED-pk.log"
    build/tuner $files --seed "$SEED" --net-rate 0.02 --score-scale $scale --lambda "$PK_LAMBDA" --stages pk \
        --out-dir src/eval > "$log" || { cat "$log"; exit 1; }
    cat "$log"
    build
fi
