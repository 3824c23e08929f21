#!/bin/sh
# Plays one seed of the run in DIR: datagen with the settings of DIR/run.env,
# in the foreground, its output appended to DIR/seed-S.log. It continues
# after the last complete shard of the seed's manifest.
#
#   tools/train/datagen_seed.sh DIR [SEED]
#
# Without SEED it plays FIRST_SEED + SLURM_ARRAY_TASK_ID: the task of a
# Slurm job array (datagen_run.sh submit), which runs a copy of this script
# taken at submission and needs no repository on the node, since run.env
# names every file absolutely.
set -eu
DIR=$1
# A run recorded before NETWORK or HASH existed plays with the built-in
# network and datagen's own table size.
NETWORK=
HASH=
# shellcheck source=/dev/null
. "$DIR/run.env"
SEED=${2:-$((FIRST_SEED + SLURM_ARRAY_TASK_ID))}
exec "$BIN" --data-dir "$DIR" --seed "$SEED" --shards "$SHARDS" --nodes "$NODES" \
    --games-per-shard "$GAMES_PER_SHARD" --openings "$OPENINGS/noob_3moves.epd" \
    --frc "$OPENINGS/FRC_openings.epd" ${NETWORK:+--network "$NETWORK"} ${HASH:+--hash "$HASH"} \
    --commit "$COMMIT" >>"$DIR/seed-$SEED.log" 2>&1 </dev/null
