#!/usr/bin/env python3
"""Replaces the score of every training position with the score another UCI
engine gives it after a small search, keeping the FEN and the game result:

    tools/tune/relabel.py --engine /usr/games/stockfish --in data/x.txt --out data/x-labelled.txt
                     [--nodes 2000] [--jobs N]

Lines are "FEN | score | result", scores in centipawns from White's view. The
other engine is only asked for "go nodes N" scores; mate scores become
+-MATE_SCORE. Positions it gives no score for are dropped. The line order of
the input is kept (the tuner holds out whole blocks of consecutive lines).
"""
import argparse
import multiprocessing
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from uci_engine import UciEngine  # noqa: E402

MATE_SCORE = 3000


def label_chunk(task):
    path, nodes, lines = task
    engine = UciEngine(path.split()).handshake([("Threads", 1), ("Hash", 16), ("UCI_Chess960", "true")])
    out = []
    for line in lines:
        parts = [p.strip() for p in line.split("|")]
        if len(parts) != 3:
            continue
        fen, result = parts[0], parts[2]
        engine.send(f"position fen {fen}")
        _, score = engine.search(f"go nodes {nodes}", MATE_SCORE, exact_only=True)
        if score is None:
            continue
        white_to_move = fen.split()[1] == "w"
        out.append(f"{fen} | {score if white_to_move else -score} | {result}\n")
    engine.finish(5)
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--engine", required=True)
    parser.add_argument("--in", dest="input", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--nodes", type=int, default=2000)
    parser.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) - 1))
    parser.add_argument("--chunk", type=int, default=5000, help="positions per engine process")
    args = parser.parse_args()

    with open(args.input) as f:
        lines = [line for line in f if line.count("|") == 2]
    tasks = [(args.engine, args.nodes, lines[i:i + args.chunk]) for i in range(0, len(lines), args.chunk)]
    written = 0
    with multiprocessing.Pool(args.jobs) as pool, open(args.out + ".tmp", "w") as out:
        for done, chunk in enumerate(pool.imap(label_chunk, tasks), 1):
            out.writelines(chunk)
            written += len(chunk)
            if done % 20 == 0 or done == len(tasks):
                print(f"{done}/{len(tasks)} chunks, {written} positions", file=sys.stderr, flush=True)
    os.replace(args.out + ".tmp", args.out)
    print(f"{written} of {len(lines)} positions labelled -> {args.out}")


if __name__ == "__main__":
    main()
