#!/bin/sh
# Regenerates the built-in network from a seed: self-play games of the
# engine as built (hand-tuned evaluation, fixed nodes per move), one datagen
# process per job with seeds SEED*1000+i, then the trainer over all their
# positions with the same seed; writes src/eval/network.tsnn, rebuilds and
# prints the network's bench signature (for tests/data/bench_signature_nnue).
#
#   tools/train_nnue.sh SEED
#
# Environment: JOBS (datagen processes, default 2), GAMES (per process,
# default 15750), NODES (per move, default 3000), HIDDEN (default 256),
# ACTIVATION (screlu or crelu, default screlu), EPOCHS (default 10), LAMBDA
# (score share of the target, default 1.0: the search scores alone), RATE
# (default 0.01), THREADS (trainer threads, default nproc; the network does
# not depend on it), DATA (directory for positions and logs, default data/;
# they stay out of git).
set -eu
cd "$(dirname "$0")/.."

SEED=${1:?usage: tools/train_nnue.sh SEED}
JOBS=${JOBS:-2}
GAMES=${GAMES:-15750}
NODES=${NODES:-3000}
HIDDEN=${HIDDEN:-256}
ACTIVATION=${ACTIVATION:-screlu}
EPOCHS=${EPOCHS:-10}
LAMBDA=${LAMBDA:-1.0}
RATE=${RATE:-0.01}
THREADS=${THREADS:-$(nproc)}
DATA=${DATA:-data}
OPENINGS=../shared/openings

build() { cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null && cmake --build build -j 4 >/dev/null; }
build
mkdir -p "$DATA"
out="$DATA/nnue-seed$SEED.txt"
echo "datagen: $JOBS x $GAMES games at $NODES nodes per move -> $out ($(date +%T))"
i=0
while [ "$i" -lt "$JOBS" ]; do
    build/datagen --seed $((SEED * 1000 + i)) --games "$GAMES" --nodes "$NODES" --out "$out.part$i" \
        --openings $OPENINGS/noob_3moves.epd --frc $OPENINGS/FRC_openings.epd --endgames $OPENINGS/endgames.epd \
        --frc-share 0.1 --endgame-share 0.1 2>/dev/null &
    i=$((i + 1))
done
wait
cat "$out".part* > "$out"
rm -f "$out".part*
echo "datagen: $(wc -l < "$out") positions ($(date +%T))"

log="$DATA/nnue-seed$SEED.log"
build/train-nnue --data "$out" --out src/eval/network.tsnn --seed "$SEED" --hidden "$HIDDEN" \
    --activation "$ACTIVATION" --epochs "$EPOCHS" --lambda "$LAMBDA" --rate "$RATE" --threads "$THREADS" | tee "$log"
build
build/tessaryn bench 13 1 16 nnue | tail -1
