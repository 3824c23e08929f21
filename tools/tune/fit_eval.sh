#!/bin/sh
# Regenerates the engine's tuned data from a seed: starting from the
# provisional piece-square tables and all-zero networks, each round plays
# self-play games with the engine as built, fits the tables and both
# networks to the positions of all rounds so far, writes them into src/eval/classical/fitted/
# and rebuilds. One game in twenty goes to the held-out files the tuner
# chooses by; the tuner keeps rarely seen entries near the provisional
# tables (and the networks near the previous round's).
#
#   tools/tune/fit_eval.sh SEED [ROUNDS]
#
# Environment: GAMES (per process and round, default 1200), NODES (per move,
# default 5000), JOBS (processes, default nproc - 1), DATA (directory for the
# position files, default data/; they stay out of git), LABEL_ENGINE (a UCI
# engine whose "go nodes LABEL_NODES" scores replace the self-play scores,
# default none: the engine's own scores are kept), LABEL_NODES (default 2000),
# LAMBDA (the tuner's result/score blend, default: chosen by its scan),
# SHRINK_PSQT (the tables' pull towards the provisional ones, a list the
# tuner chooses from by held-out loss or one value, default: its own list),
# PK_LAMBDA (if set, after the last round the pawn-king network is trained
# once more, from zero, on targets of this blend), MATCH_GAMES (if set, each
# round's engine plays the previous round's, the first round's the
# provisional data, in a fastchess match of this many games at MATCH_TC,
# default 5+0.05, on MATCH_CONCURRENCY games at a time, default JOBS; the
# rounds stop at the first whose 95 % interval does not lie above zero, and
# that round's data is replaced by the previous round's).
set -eu
cd "$(dirname "$0")/../.."

SEED=${1:?usage: tools/tune/fit_eval.sh SEED [ROUNDS]}
ROUNDS=${2:-2}
GAMES=${GAMES:-1200}
NODES=${NODES:-5000}
JOBS=${JOBS:-$(($(nproc) > 1 ? $(nproc) - 1 : 1))}
DATA=${DATA:-data}
LABEL_ENGINE=${LABEL_ENGINE:-}
LABEL_NODES=${LABEL_NODES:-2000}
LAMBDA=${LAMBDA:-}
SHRINK_PSQT=${SHRINK_PSQT:-}
PK_LAMBDA=${PK_LAMBDA:-}
MATCH_GAMES=${MATCH_GAMES:-}
MATCH_TC=${MATCH_TC:-5+0.05}
MATCH_CONCURRENCY=${MATCH_CONCURRENCY:-$JOBS}
OPENINGS=../shared/openings
TUNED="psqt_tables pkweights endgameweights"

# The tools are outside the default target, so they are named.
build() { cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null && cmake --build build -j "$JOBS" --target engines tools >/dev/null; }

# Keeps the tuned sources and the engine of a round under $DATA/seed$SEED-round$1/.
keep() {
    mkdir -p "$DATA/seed$SEED-round$1"
    for f in $TUNED; do cp src/eval/classical/fitted/$f.cpp "$DATA/seed$SEED-round$1/"; done
    cp build/tessaryn "$DATA/seed$SEED-round$1/"
}

cp tools/tune/provisional_psqt_tables.cpp.in src/eval/classical/fitted/psqt_tables.cpp
build
build/tuner --reset-networks pk,eg --out-dir src/eval/classical/fitted
build

mkdir -p "$DATA"
keep 0
files=""
round=1
while [ "$round" -le "$ROUNDS" ]; do
    out="$DATA/seed$SEED-round$round.txt"
    held="$DATA/seed$SEED-round$round-held.txt"
    echo "round $round: $JOBS x $GAMES games at $NODES nodes per move -> $out ($(date +%T))"
    i=0
    while [ "$i" -lt "$JOBS" ]; do
        build/datagen --seed $((SEED * 1000 + round * 100 + i)) --games "$GAMES" --nodes "$NODES" \
            --eval classical --out "$out.part$i" --holdout "$held.part$i" --holdout-share 0.05 \
            --openings $OPENINGS/noob_3moves.epd --frc $OPENINGS/FRC_openings.epd --endgames $OPENINGS/endgames.epd \
            --frc-share 0.15 --endgame-share 0.15 --late-share 0.15 2>/dev/null &
        i=$((i + 1))
    done
    wait
    for f in "$out" "$held"; do
        : > "$f"
        i=0
        while [ "$i" -lt "$JOBS" ]; do cat "$f.part$i" >> "$f" && rm -f "$f.part$i"; i=$((i + 1)); done
    done
    echo "round $round: $(wc -l < "$out") positions, $(wc -l < "$held") held out ($(date +%T))"
    scale=1
    if [ -n "$LABEL_ENGINE" ]; then
        for f in "$out" "$held"; do
            tools/tune/relabel.py --engine "$LABEL_ENGINE" --nodes "$LABEL_NODES" --jobs "$JOBS" --in "$f" \
                --out "${f%.txt}-labelled.txt"
        done
        echo "round $round: labelled ($(date +%T))"
        out=${out%.txt}-labelled.txt
        held=${held%.txt}-labelled.txt
        scale=fit
    fi
    files="$files --data $out --valid $held"

    # Networks: learning rate 0.02, except 0.005 in round 1 on self-play
    # scores (the rates that gave the lower held-out loss, docs/tuning.md).
    rate=0.02
    [ "$round" -eq 1 ] && [ -z "$LABEL_ENGINE" ] && rate=0.005
    log="$DATA/seed$SEED-round$round.log"
    build/tuner $files --seed "$SEED" --threads "$JOBS" --net-rate $rate --score-scale $scale ${LAMBDA:+--lambda "$LAMBDA"} \
        ${SHRINK_PSQT:+--shrink-psqt "$SHRINK_PSQT"} --out-dir src/eval/classical/fitted > "$log" || { cat "$log"; exit 1; }
    cat "$log"
    build
    keep "$round"
    if [ -n "$MATCH_GAMES" ]; then
        previous="$DATA/seed$SEED-round$((round - 1))"
        report="$DATA/seed$SEED-round$round-match.txt"
        tools/match/fastchess_match.py --a "$DATA/seed$SEED-round$round/tessaryn" --b "$previous/tessaryn" \
            --name-a "round$round" --name-b "round$((round - 1))" --games "$MATCH_GAMES" --tc "$MATCH_TC" \
            --concurrency "$MATCH_CONCURRENCY" --seed "$SEED$round" --state "$DATA/seed$SEED-round$round-match.json" \
            > "$report" || true
        cat "$report"
        if ! grep -q '^Elo A - B: +' "$report" || \
           awk '/^Elo A - B:/ { exit !($5 - $7 <= 0) }' "$report"; then
            echo "round $round: interval not above zero; keeping round $((round - 1))'s data"
            for f in $TUNED; do cp "$previous/$f.cpp" src/eval/classical/fitted/; done
            build
            break
        fi
    fi
    round=$((round + 1))
done

if [ -n "$PK_LAMBDA" ]; then
    echo "pawn-king network from zero, lambda $PK_LAMBDA ($(date +%T))"
    build/tuner --reset-networks pk --out-dir src/eval/classical/fitted
    build
    log="$DATA/seed$SEED-pk.log"
    build/tuner $files --seed "$SEED" --threads "$JOBS" --net-rate 0.02 --score-scale $scale --lambda "$PK_LAMBDA" --stages pk \
        --out-dir src/eval/classical/fitted > "$log" || { cat "$log"; exit 1; }
    cat "$log"
    build
fi
