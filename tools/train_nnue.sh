#!/bin/sh
# Regenerates the built-in network from a seed in generations. Generation 1
# plays self-play games with the hand-tuned evaluation; each later one plays
# them with the network the previous generation built in. Every generation
# runs one datagen process per job (seeds SEED*1000+100*g+i, fixed nodes per
# move), converts the positions to shards, then trains a network from a fresh
# start on the positions of all generations so far, writes it to
# src/nnue/network.tsnn and rebuilds. At the end it prints the network's
# bench signature (for tests/data/bench_signature).
#
#   tools/train_nnue.sh SEED [GENERATIONS]
#
# Stopped at any point, the same command continues: a generation's positions
# and shards are kept once complete, and the trainer resumes from its state.
#
# Environment: JOBS (datagen processes, default nproc - 1), GAMES (per process
# and generation, default 4500), NODES (per move, default 5000), HIDDEN
# (default 256), KING_BUCKETS (a map of tools/nnue/king_buckets.cpp: none,
# 4, 8 or 16; default none), MIRROR (1 mirrors the board horizontally while
# the king stands on files e-h, default 0), FACTORISE (1 trains the king
# buckets with shared rows, default 0), OUTPUT_BUCKETS (by piece count,
# default 1), ACTIVATION (screlu or crelu, default screlu), EPOCHS
# (default 12), LAMBDA (score share of the target, default 1.0: the search
# scores alone), RATE (default 0.01), THREADS (trainer threads, default
# nproc; the network depends on it), TRAIN_OPTIONS (more trainer options,
# such as filters: "--skip-in-check --skip-plies 8"), DATA (directory for
# positions, shards, states and logs, default data/; they stay out of git).
set -eu
cd "$(dirname "$0")/.."

SEED=${1:?usage: tools/train_nnue.sh SEED [GENERATIONS]}
GENERATIONS=${2:-2}
JOBS=${JOBS:-$(($(nproc) > 1 ? $(nproc) - 1 : 1))}
GAMES=${GAMES:-4500}
NODES=${NODES:-5000}
HIDDEN=${HIDDEN:-256}
KING_BUCKETS=${KING_BUCKETS:-none}
MIRROR=${MIRROR:-0}
FACTORISE=${FACTORISE:-0}
OUTPUT_BUCKETS=${OUTPUT_BUCKETS:-1}
ACTIVATION=${ACTIVATION:-screlu}
EPOCHS=${EPOCHS:-12}
LAMBDA=${LAMBDA:-1.0}
RATE=${RATE:-0.01}
THREADS=${THREADS:-$(nproc)}
TRAIN_OPTIONS=${TRAIN_OPTIONS:-}
DATA=${DATA:-data}
OPENINGS=../shared/openings
LAYOUT="--king-buckets $KING_BUCKETS --output-buckets $OUTPUT_BUCKETS"
if [ "$MIRROR" = 1 ]; then LAYOUT="$LAYOUT --mirror"; fi
if [ "$FACTORISE" = 1 ]; then LAYOUT="$LAYOUT --factorise"; fi

# The tools are outside the default target, so they are named.
build() { cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null && cmake --build build -j "$THREADS" --target engines tools >/dev/null; }
build
mkdir -p "$DATA"
folders=""
generation=1
while [ "$generation" -le "$GENERATIONS" ]; do
    evaluation=nnue
    [ "$generation" -eq 1 ] && evaluation=classical
    out="$DATA/nnue-seed$SEED-gen$generation.txt"
    if [ ! -e "$out" ]; then
        echo "generation $generation: $JOBS x $GAMES games ($evaluation) at $NODES nodes per move -> $out ($(date +%T))"
        i=0
        while [ "$i" -lt "$JOBS" ]; do
            build/datagen --seed $((SEED * 1000 + generation * 100 + i)) --games "$GAMES" --nodes "$NODES" \
                --eval "$evaluation" --out "$out.part$i" \
                --openings $OPENINGS/noob_3moves.epd --frc $OPENINGS/FRC_openings.epd --endgames $OPENINGS/endgames.epd \
                --frc-share 0.15 --endgame-share 0.15 --late-share 0.15 2>/dev/null &
            i=$((i + 1))
        done
        wait
        cat "$out".part* > "$out.tmp"
        mv "$out.tmp" "$out"
        rm -f "$out".part*
    fi
    echo "generation $generation: $(wc -l < "$out") positions ($(date +%T))"
    shards="$DATA/nnue-seed$SEED-gen$generation-shards"
    if [ ! -e "$shards/manifest.txt" ]; then
        rm -rf "$shards"
        build/training-data convert --out-dir "$shards" --positions-per-shard 100000 "$out"
    fi
    folders="$folders --data $shards"

    log="$DATA/nnue-seed$SEED-gen$generation.log"
    # The trainer's own exit status, not tee's: a stopped run (3) ends the script here.
    # shellcheck disable=SC2086
    { build/train-nnue $folders --out src/nnue/network.tsnn --state "$DATA/nnue-seed$SEED-gen$generation.state" \
        --seed "$SEED" --hidden "$HIDDEN" $LAYOUT --activation "$ACTIVATION" --epochs "$EPOCHS" --lambda "$LAMBDA" \
        --rate "$RATE" --threads "$THREADS" $TRAIN_OPTIONS; echo $? > "$log.status"; } | tee -a "$log"
    status=$(cat "$log.status")
    [ "$status" -eq 0 ] || { echo "train-nnue stopped (status $status); the same command continues"; exit "$status"; }
    build
    generation=$((generation + 1))
done
build/tessaryn bench 13 1 16 nnue | tail -1
