#!/bin/sh
# Runs a generation of network training data in the background: PROCESSES
# datagen processes at nice 19, seeds FIRST_SEED, FIRST_SEED + 1, ..., each
# writing shards into DIR/seed-S/ (see tools/train/datagen.cpp) and its
# progress to DIR/seed-S.log. The processes outlive this shell (setsid, nohup).
#
#   tools/train/datagen_run.sh start DIR FIRST_SEED PROCESSES SHARDS
#   tools/train/datagen_run.sh resume DIR [SHARDS]
#   tools/train/datagen_run.sh status DIR
#   tools/train/datagen_run.sh record DIR RECORD
#   tools/train/datagen_run.sh remake RECORD DIR
#   tools/train/datagen_run.sh verify RECORD DIR
#   tools/train/datagen_run.sh submit DIR FIRST_SEED TASKS SHARDS [SBATCH_OPTION ...]
#   tools/train/datagen_run.sh resubmit DIR [SHARDS] [SBATCH_OPTION ...]
#
# start builds datagen from the committed tree (a tree with changes is
# refused), copies it to BIN_DIR/datagen-COMMIT (default: DIR/../bin) so
# that later changes to the tree do not touch the running job, and records
# the run in DIR/run.env. resume starts every seed of DIR/run.env whose
# process is not running, with the recorded binary; each continues after the
# last complete shard of its manifest (SHARDS raises the target). status
# sums the manifests: shards, games, positions, positions per second per
# process. Environment for start: NODES (soft limit a move, default 5000),
# GAMES_PER_SHARD (default 250), OPENINGS (folder with noob_3moves.epd and
# FRC_openings.epd, default ../shared/openings), NETWORK (a network file to
# play with instead of the built-in one; the manifests hold its content's
# hash, so the file must stay as it is while the run lasts), HASH (megabytes
# of transposition table, default 2: 5000-node searches fit in it, and
# fifteen processes ran 7 % faster than with datagen's own 16).
#
# The data live outside the repository and may be lost with the machine;
# a few kilobytes make them again. record writes RECORD.env (the run's
# settings) and RECORD.shards (every complete shard: seed, name, games,
# positions, checksum) for the repository (runs/). remake starts the
# recorded run in an empty DIR, building datagen at the recorded commit when
# its binary is missing; once it is done, verify compares DIR's shards with
# the record's, checksum by checksum.
#
# On a Slurm cluster, submit records the run as start does and submits a job
# array instead of starting processes: task i plays seed FIRST_SEED + i
# (tools/train/datagen_seed.sh, copied by sbatch at submission), DIR being
# on storage every node sees. resubmit submits a task for every seed of
# DIR/run.env neither running nor complete, which continues after its last
# complete shard, as does a task Slurm requeues. THROTTLE=N runs at most N
# tasks at once; the options after the arguments go to sbatch as they are
# (--partition, --time, --cpus-per-task, ...). Slurm's own messages about a
# task go to DIR/slurm-JOB_TASK.log.
#
# A record names no folder of one machine: the data folder as $DATA (the
# environment's DATA, default the parent of DIR, where start puts bin/), the
# rest relative to the repository (../shared/openings, runs/NAME.tsnn); a
# network as committed may be named REVISION:PATH. remake copies a network
# of the repository to DIR/network.tsnn. run.env, which resume reads, names
# every file absolutely.
set -eu
cd "$(dirname "$0")/../.."
ROOT=$(pwd)
SHARED=$(realpath -m ../shared)

usage() { sed -n '7,14p' "$0" | sed 's/^# *//' >&2; exit 2; }

# The seed's datagen is alive when its lock is held.
running() { flock -n "$1/seed-$2/lock" true 2>/dev/null && return 1; [ -e "$1/seed-$2/lock" ]; }

launch() {  # DIR SEED
    if running "$1" "$2"; then echo "seed $2: running"; return; fi
    setsid nohup nice -n 19 sh "$ROOT/tools/train/datagen_seed.sh" "$1" "$2" >/dev/null 2>&1 </dev/null &
    pid=$!
    # setsid gives the process a scheduling group of its own, where its nice
    # value counts for nothing against other sessions: the group is niced
    # too, once the new session exists.
    tries=0
    while [ "$(ps -o sid= -p "$pid" | tr -d ' ')" != "$pid" ] && [ "$tries" -lt 50 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    [ ! -w "/proc/$pid/autogroup" ] || echo 19 >"/proc/$pid/autogroup" 2>/dev/null || true
    echo "seed $2: started (pid $pid, $(cat "/proc/$pid/autogroup" 2>/dev/null || echo "no autogroup"))"
}

complete_shards() {  # DIR SEED
    cat "$1/seed-$2/manifest.txt" 2>/dev/null | awk '$1 == "shard" { n++ } END { print n + 0 }'
}

# Submits a task of one job array for every seed of the run that is neither
# running nor complete; the arguments go to sbatch after the script's own.
submit_tasks() {  # DIR [SBATCH_OPTION ...]
    dir=$1
    shift
    tasks=
    task=0
    while [ "$task" -lt "$PROCESSES" ]; do
        seed=$((FIRST_SEED + task))
        running "$dir" "$seed" || [ "$(complete_shards "$dir" "$seed")" -ge "$SHARDS" ] ||
            tasks=$tasks${tasks:+,}$task
        task=$((task + 1))
    done
    [ -n "$tasks" ] || { echo "no seed to submit: each is running or has its $SHARDS shards"; return; }
    command -v sbatch >/dev/null || { echo "no sbatch here: submit from a node of the Slurm cluster" >&2; exit 1; }
    job=$(sbatch --parsable --array="$tasks${THROTTLE:+%$THROTTLE}" --job-name="datagen-$(basename "$dir")" \
        --chdir="$dir" --output="$dir/slurm-%A_%a.log" "$@" "$ROOT/tools/train/datagen_seed.sh" "$dir")
    echo "job $job: array tasks $tasks, each the seed $FIRST_SEED + task"
}

# A line a complete shard, without the seconds it took: the bytes alone.
shard_lines() {  # DIR
    for manifest in "$1"/seed-*/manifest.txt; do
        [ -e "$manifest" ] || continue
        seed=$(basename "$(dirname "$manifest")")
        awk -v seed="$seed" '$1 == "shard" { print seed, $2, $4, $6, $8 }' "$manifest"
    done | LC_ALL=C sort
}

# Builds datagen at COMMIT into BIN, in a worktree of its own.
build_at_commit() {  # COMMIT BIN
    tree=$(mktemp -d)
    git worktree add --detach "$tree" "$1" >/dev/null
    cmake -S "$tree" -B "$tree/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$tree/build" -j "${JOBS:-4}" --target datagen >/dev/null
    mkdir -p "$(dirname "$2")"
    cp "$tree/build/datagen" "$2"
    git worktree remove --force "$tree"
}

# A path of run.env as a record names it, and back; DATA is set. A network
# from the repository is copied into the run's folder, as start copies the
# binary, so that later changes to the tree do not touch the run.
record_path() {  # KEY PATH
    case "$2" in
    "$DATA"/*) echo "\$DATA/${2#"$DATA"/}" ;;
    "$SHARED"/*) echo "../shared/${2#"$SHARED"/}" ;;
    "$ROOT"/*) echo "${2#"$ROOT"/}" ;;
    *) echo "$2" ;;
    esac
}
machine_path() {  # KEY PATH DIR
    case "$1=$2" in
    *=/*) echo "$2" ;;
    *='$DATA'/*) echo "$DATA/${2#\$DATA/}" ;;
    NETWORK=*) echo "$3/network.tsnn" ;;
    *) realpath -m "$2" ;;
    esac
}

# ENV with its file paths passed through record_path or machine_path.
map_paths() {  # record|machine ENV [DIR]
    while IFS= read -r line || [ -n "$line" ]; do
        key=${line%%=*}
        value=${line#*=}
        case "$key" in
        BIN | OPENINGS | NETWORK) [ -z "$value" ] || value=$("$1_path" "$key" "$value" "${3:-}") ;;
        esac
        printf '%s=%s\n' "$key" "$value"
    done <"$2"
}

status() {  # DIR
    cat "$1"/seed-*/manifest.txt 2>/dev/null | awk '
        $1 == "shard" { shards++; games += $4; positions += $6; seconds += $10 }
        END { printf "%d shards, %d games, %d positions, %.0f positions/s per process\n",
                     shards, games, positions, (seconds > 0 ? positions / seconds : 0) }'
}

command=${1:-}
[ $# -ge 2 ] || usage
DIR=$(realpath -m "$2")
case "$command" in
start | submit)
    [ $# -eq 5 ] || { [ "$command" = submit ] && [ $# -gt 5 ]; } || usage
    [ ! -e "$DIR/run.env" ] || { echo "$DIR already holds a run: resume or resubmit it" >&2; exit 1; }
    [ -z "$(git status --porcelain)" ] || { echo "the tree has uncommitted changes: commit them first" >&2; exit 1; }
    COMMIT=$(git rev-parse --short=12 HEAD)
    BIN=$(realpath -m "${BIN_DIR:-$DIR/../bin}")/datagen-$COMMIT
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build -j "${JOBS:-4}" --target datagen >/dev/null
    mkdir -p "$DIR" "$(dirname "$BIN")"
    [ -e "$BIN" ] || cp build/datagen "$BIN"
    OPENINGS=$(realpath "${OPENINGS:-../shared/openings}")
    NETWORK=${NETWORK:+$(realpath "$NETWORK")}
    cat >"$DIR/run.env" <<END
BIN=$BIN
COMMIT=$COMMIT
FIRST_SEED=$3
PROCESSES=$4
SHARDS=$5
NODES=${NODES:-5000}
GAMES_PER_SHARD=${GAMES_PER_SHARD:-250}
OPENINGS=$OPENINGS
NETWORK=$NETWORK
HASH=${HASH:-2}
END
    shift 5 ;;
resume) [ $# -le 3 ] || usage; shift 2 ;;
resubmit) shift 2 ;;
status) status "$DIR"; exit 0 ;;
record)
    [ $# -eq 3 ] || usage
    DATA=$(realpath -m "${DATA:-$(dirname "$DIR")}")
    map_paths record "$DIR/run.env" >"$3.env"
    shard_lines "$DIR" >"$3.shards"
    echo "$3.env, $3.shards: $(wc -l <"$3.shards") shards"
    ! grep -q '^[A-Z_]*=/' "$3.env" ||
        echo "$3.env still names a folder of this machine: put the file in runs/ and name it there" >&2
    exit 0 ;;
verify)
    [ $# -eq 3 ] || usage
    RECORD=$2
    DIR=$(realpath -m "$3")
    lost=$(shard_lines "$DIR" | LC_ALL=C comm -23 "$RECORD.shards" -)
    extra=$(shard_lines "$DIR" | LC_ALL=C comm -13 "$RECORD.shards" - | wc -l)
    recorded=$(wc -l <"$RECORD.shards")
    missing=$(printf '%s' "$lost" | grep -c . || true)
    printf '%s\n' "$lost" | sed -n '1,5{/./s/^/missing or different: /p}'
    echo "$DIR: $((recorded - missing)) of $recorded recorded shards as recorded, $extra more"
    [ "$missing" -eq 0 ]
    exit ;;
remake)
    [ $# -eq 3 ] || usage
    RECORD=$2
    DIR=$(realpath -m "$3")
    DATA=$(realpath -m "${DATA:-$(dirname "$DIR")}")
    env=$(map_paths machine "$RECORD.env" "$DIR")
    [ ! -e "$DIR/run.env" ] || [ "$env" = "$(cat "$DIR/run.env")" ] ||
        { echo "$DIR holds another run" >&2; exit 1; }
    mkdir -p "$DIR"
    printf '%s\n' "$env" >"$DIR/run.env"
    network=$(sed -n 's/^NETWORK=//p' "$RECORD.env")
    case "$network" in
    '' | /* | '$DATA'/*) ;;
    *) [ -e "$DIR/network.tsnn" ] || {
           case "$network" in *:*) git show "$network" ;; *) cat "$network" ;; esac >"$DIR/network.tmp"
           mv "$DIR/network.tmp" "$DIR/network.tsnn"
       } ;;
    esac
    BIN=$(sed -n 's/^BIN=//p' "$DIR/run.env")
    [ -x "$BIN" ] || build_at_commit "$(sed -n 's/^COMMIT=//p' "$DIR/run.env")" "$BIN"
    command=resume
    set -- ;;
*) usage ;;
esac

# shellcheck source=/dev/null
. "$DIR/run.env"
case "$command:${1:-}" in
resume:?* | resubmit:[0-9]*)
    SHARDS=$1
    shift
    sed -i "s/^SHARDS=.*/SHARDS=$SHARDS/" "$DIR/run.env" ;;
esac
case "$command" in
submit | resubmit) submit_tasks "$DIR" "$@" ;;
*)
    i=0
    while [ "$i" -lt "$PROCESSES" ]; do
        launch "$DIR" $((FIRST_SEED + i))
        i=$((i + 1))
    done ;;
esac
