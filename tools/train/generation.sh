#!/bin/sh
# A network generation's training runs and matches, in a folder GEN outside
# the repository, every step resumable from its files:
#
#   tools/train/generation.sh setup GEN DATA...
#   tools/train/generation.sh train GEN NAME [OPTION...]
#   tools/train/generation.sh match GEN A B SEED GAMES
#   tools/train/generation.sh stockfish GEN NET SEED
#   tools/train/generation.sh steps GEN FILE
#
# setup copies the engine and trainer of the committed tree (a tree with
# changes is refused) to GEN/bin and records them and the data folders in
# GEN/run.env, so that later changes to the tree do not touch the
# generation. train makes GEN/NAME.tsnn from the data folders with the
# measured command below, later options overriding; stopped, it continues
# from GEN/NAME.state. match plays the networks GEN/A.tsnn and GEN/B.tsnn
# (or the engine's built-in one, named builtin) at 10+0.1, one thread, pairs
# of book openings with colours swapped, with fastchess's sequential test
# elo0 0, elo1 5 (SPRT=0 leaves it out), CONC games at a time (default 6),
# TC another time control (its files then end in -TC), NODES a budget of
# nodes a move for a screen at equal work (its files then end in -nNODES).
# stockfish plays GEN/NET.tsnn against Debian's stockfish at UCI_Elo 2850,
# 200 games. Both resume from their state files, GEN/A-B.json and
# GEN/NET-stockfish.json.
# steps runs FILE's lines in order, each "[VAR=VALUE...] COMMAND ARGS..."
# with GEN left out, marks each in GEN/done/ once it has finished, and so
# continues where it stopped.
set -eu
SCRIPT=$(realpath "$0")
cd "$(dirname "$SCRIPT")/../.."

usage() { sed -n '5,9p' "$0" | sed 's/^# *//' >&2; exit 2; }
[ $# -ge 2 ] || usage
command=$1
GEN=$(realpath -m "$2")
shift 2

# Generation 1's measured command (docs/nnue.md): mirrored, 12 passes with a
# cosine rate from 0.01 to 0.0001, the search's score alone as the target,
# positions in check and tactical best moves left out.
TRAIN_BASE="--hidden 256 --mirror --epochs 12 --threads 14 --lambda 1.0 --holdout-share 0.02 --holdout-seed 7
  --seed 1 --skip-in-check --skip-tactical --buffer 32000000 --final-share 0.01"

network_option() {  # SIDE NAME: the engine option that loads the network NAME
    [ "$2" = builtin ] || echo "--option-$1 EvalFile=$GEN/$2.tsnn"
}

case "$command" in
setup)
    [ $# -ge 1 ] || usage
    [ ! -e "$GEN/run.env" ] || { echo "$GEN is set up already" >&2; exit 1; }
    [ -z "$(git status --porcelain)" ] || { echo "the tree has uncommitted changes: commit them first" >&2; exit 1; }
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build -j "${JOBS:-4}" --target engines train-nnue >/dev/null
    mkdir -p "$GEN/bin" "$GEN/done"
    cp "build/$(tools/best_engine.sh)" "$GEN/bin/tessaryn"
    cp build/train-nnue "$GEN/bin/train-nnue"
    data=
    for folder in "$@"; do data="$data --data $(realpath "$folder")"; done
    printf 'COMMIT=%s\nDATA="%s"\n' "$(git rev-parse --short=12 HEAD)" "${data# }" >"$GEN/run.env"
    cat "$GEN/run.env" ;;
train)
    [ $# -ge 1 ] || usage
    . "$GEN/run.env"
    name=$1
    shift
    # shellcheck disable=SC2086
    nice -n 10 "$GEN/bin/train-nnue" $DATA --out "$GEN/$name.tsnn" --state "$GEN/$name.state" $TRAIN_BASE "$@" \
        >>"$GEN/$name.log" 2>&1 ;;
match)
    [ $# -eq 4 ] || usage
    files="$GEN/$1-$2${TC:+-$TC}${NODES:+-n$NODES}"
    # shellcheck disable=SC2046
    python3 tools/match/fastchess_match.py --a "$GEN/bin/tessaryn" --b "$GEN/bin/tessaryn" --name-a "$1" --name-b "$2" \
        $(network_option a "$1") $(network_option b "$2") --games "$4" \
        $([ "${SPRT:-1}" = 0 ] || echo "--sprt 0 5") --tc "${TC:-10+0.1}" --concurrency "${CONC:-6}" \
        $([ -z "${NODES:-}" ] || echo "--nodes $NODES") \
        --seed "$3" --state "$files.json" --pgn "$files.pgn" --log "$files.log" ;;
stockfish)
    [ $# -eq 2 ] || usage
    files="$GEN/$1-stockfish"
    python3 tools/match/fastchess_match.py --a "$GEN/bin/tessaryn" --b /usr/games/stockfish --name-a "$1" \
        --name-b stockfish-2850 --option-a "EvalFile=$GEN/$1.tsnn" --option-b UCI_LimitStrength=true \
        --option-b UCI_Elo=2850 --games 200 --tc 10+0.1 --concurrency "${CONC:-6}" --seed "$2" \
        --state "$files.json" --pgn "$files.pgn" --log "$files.log" ;;
steps)
    [ $# -eq 1 ] || usage
    mkdir -p "$GEN/done"
    grep -v '^[[:space:]]*\(#\|$\)' "$1" | while read -r line; do
        mark="$GEN/done/$(echo "$line" | tr -c 'A-Za-z0-9=.+-' '_')"
        if [ -e "$mark" ]; then echo "done: $line"; continue; fi
        echo "$(date -u +%FT%TZ) step: $line"
        set -- $line
        vars=
        while [ $# -gt 0 ] && [ "${1#*=}" != "$1" ]; do vars="$vars $1"; shift; done
        step=$1
        shift
        # shellcheck disable=SC2086
        env $vars sh "$SCRIPT" "$step" "$GEN" "$@" </dev/null
        touch "$mark"
    done ;;
*) usage ;;
esac
