#!/usr/bin/env python3
"""Writes an opening book of unbalanced positions: openings in which one side
stands clearly better, so that fewer game pairs end in two draws than from
level openings at clocks where those are mostly drawn (whether a match then
decides sooner is measured, not assumed: tools/match/README.md).

  tools/match/unbalanced_book.py --engine build/tessaryn-pext --out $DATA/books/unbalanced.epd \\
      --positions 6000 --workers 4 --seed 1

Each candidate is numbered: candidate i draws an opening from the source
book (noob_3moves.epd by default) and plays --plies random legal moves from
it, both from a generator seeded by (seed, i). The engine searches the
position at --nodes nodes (Hash 16, a new game each time); the position is
kept when its score lies in the window --min-score..--max-score centipawns
for either side, and when no earlier candidate gave the same position.
Candidates are tried in their order until --positions are kept, so the book
is the same for the same arguments and engine whatever the number of
workers. The file is written whole at the end (a temporary file renamed).

The book lists the position and the side better placed only through the
score: a match plays each opening with both colours, so which side stands
better does not matter."""
import argparse
import os
import random
import sys
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
SHARED = os.path.join(ROOT, "..", "shared")
sys.path.insert(0, os.path.join(ROOT, "tools"))
from uci_engine import UciEngine  # noqa: E402

try:
    import chess
except ImportError:
    sys.path.insert(0, os.path.join(SHARED, "python-chess"))
    import chess  # noqa: E402

MATE_SCORE = 100000


def candidate(openings, seed, index, plies):
    """Candidate index's position (a python-chess board), or None when its random moves end the game."""
    rng = random.Random(f"{seed}:{index}")
    fields = rng.choice(openings).split()
    # An EPD line may end in its counters or in operations.
    counters = fields[4:6] if len(fields) >= 6 and all(f.isdigit() for f in fields[4:6]) else ["0", "1"]
    board = chess.Board(" ".join(fields[:4] + counters))
    for _ in range(plies):
        moves = list(board.legal_moves)
        if not moves:
            return None
        board.push(rng.choice(moves))
    return None if board.is_game_over() else board


def search_score(engine, fen, nodes):
    """The last exact score of a search at nodes nodes, in centipawns from the side to move's view (a mate
    counts as MATE_SCORE)."""
    engine.send("ucinewgame")
    engine.send(f"position fen {fen}")
    _, score = engine.search(f"go nodes {nodes}", mate_score=MATE_SCORE, exact_only=True)
    engine.output.clear()  # the lines of thousands of searches are not needed
    return score


def read_openings(path):
    with open(path) as f:
        return [line.strip() for line in f if line.strip()]


def build_book(o):
    openings = read_openings(o.openings)
    engines = [UciEngine([o.engine]).handshake([("Hash", 16)]) for _ in range(o.workers)]
    kept, seen, tried = [], set(), 0

    def judge(job):
        engine, index = job
        board = candidate(openings, o.seed, index, o.plies)
        if board is None:
            return None
        fen = board.fen(en_passant="fen")
        score = search_score(engine, fen, o.nodes)
        return fen if score is not None and o.min_score <= abs(score) <= o.max_score else None

    try:
        with ThreadPoolExecutor(o.workers) as pool:
            while len(kept) < o.positions and tried < o.max_candidates:
                batch = range(tried, min(tried + o.workers, o.max_candidates))
                results = pool.map(judge, zip(engines, batch))
                # The batch's results in candidate order, each position once, up to the count asked for.
                for fen in results:
                    if fen and fen not in seen and len(kept) < o.positions:
                        seen.add(fen)
                        kept.append(fen)
                tried = batch.stop
                if o.progress and tried % 1000 < o.workers:
                    print(f"{tried} candidates, {len(kept)} kept", file=sys.stderr, flush=True)
    finally:
        for engine in engines:
            engine.finish(10)
    return kept, tried


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--engine", required=True)
    p.add_argument("--out", required=True)
    p.add_argument("--openings", default=os.path.join(SHARED, "openings", "noob_3moves.epd"))
    p.add_argument("--positions", type=int, default=6000)
    p.add_argument("--max-candidates", type=int, default=10 ** 7, help="give up after this many candidates")
    p.add_argument("--plies", type=int, default=2, help="random moves played from each opening")
    p.add_argument("--nodes", type=int, default=20000)
    p.add_argument("--min-score", type=int, default=90)
    p.add_argument("--max-score", type=int, default=130)
    p.add_argument("--workers", type=int, default=1)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--progress", action="store_true")
    o = p.parse_args()
    kept, tried = build_book(o)
    temporary = o.out + ".tmp"
    with open(temporary, "w") as f:
        f.writelines(fen + "\n" for fen in kept)
    os.replace(temporary, o.out)
    print(f"{len(kept)} positions kept of {tried} candidates")


if __name__ == "__main__":
    main()
