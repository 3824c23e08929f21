#!/usr/bin/env python3
"""What a larger layer or king buckets cost the search, with the trees held fixed.

  tools/train/layer_cost.py pad NET OUT HIDDEN      NET with zero units added up to HIDDEN
  tools/train/layer_cost.py spread NET SHAPE OUT    NET's weights in every king and output bucket of SHAPE's
  tools/train/layer_cost.py search ENGINE NET NODES "go NODES" from four positions

A padded network evaluates every position as NET does (a zero unit adds
nothing), and so does a spread one (every bucket holds the same weights,
while a king move between buckets still costs the engine what it would with
trained buckets), so the engine searches the same trees and only the
layer's cost differs: time `search` (or `bench` with the file) with NET and
with its copies, whole process, in turn."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from uci_engine import UciEngine  # noqa: E402

import network_file

# The start position, the Two Knights after 3... Nf6, "kiwipete" and its rook ending.
POSITIONS = [
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
]


def pad(source, target, hidden):
    try:
        header, parameters = network_file.read(source)
    except ValueError as error:
        sys.exit(f"{source}: {error}")
    old_hidden = header["hidden"]
    if hidden < old_hidden or hidden % 16:
        sys.exit(f"HIDDEN must be a multiple of 16 and at least {old_hidden}")
    # Every row of hidden values gets the zero units; the i32 output biases
    # after the rows stay as they are.
    row, rows = 2 * old_hidden, network_file.hidden_rows(header)
    zeros = bytes(2 * (hidden - old_hidden))
    padded = b"".join(parameters[i * row:(i + 1) * row] + zeros for i in range(rows))
    network_file.write(target, dict(header, hidden=hidden), padded + parameters[rows * row:])


def spread(source, shape_path, target):
    """NET (one king bucket, one output bucket) in SHAPE's king buckets, map and
    output buckets; the hidden size and mirroring stay NET's."""
    try:
        header, parameters = network_file.read(source)
        shape, _ = network_file.read(shape_path)
    except ValueError as error:
        sys.exit(f"{error}")
    if header["king_buckets"] != 1 or header["output_buckets"] != 1:
        sys.exit(f"{source}: NET must have one king bucket and one output bucket")
    if shape["mirrored"] != header["mirrored"]:
        sys.exit("NET and SHAPE must both be mirrored or both not: mirroring changes the evaluations")
    row = 2 * header["hidden"]  # bytes of one row of hidden values
    bias_at = network_file.INPUTS_PER_BUCKET * row
    features, bias = parameters[:bias_at], parameters[bias_at:bias_at + row]
    output_weights, output_bias = parameters[bias_at + row:bias_at + 3 * row], parameters[bias_at + 3 * row:]
    buckets = shape["king_buckets"], shape["output_buckets"]
    spread_header = dict(header, king_buckets=buckets[0], output_buckets=buckets[1], king_bucket=shape["king_bucket"])
    network_file.write(target, spread_header,
                       features * buckets[0] + bias + output_weights * buckets[1] + output_bias * buckets[1])


def search(engine, network, nodes):
    uci = UciEngine([engine]).handshake([("EvalFile", network)])
    for fen in POSITIONS:
        uci.send("ucinewgame")
        uci.send(f"position fen {fen}")
        uci.send(f"go nodes {nodes}")
        _, before = uci.expect("bestmove", 600)
        print(before[-1].split(" pv ")[0])
    uci.finish(10)


if __name__ == "__main__":
    if len(sys.argv) == 5 and sys.argv[1] == "pad":
        pad(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    elif len(sys.argv) == 5 and sys.argv[1] == "spread":
        spread(sys.argv[2], sys.argv[3], sys.argv[4])
    elif len(sys.argv) == 5 and sys.argv[1] == "search":
        search(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        sys.exit(__doc__)
