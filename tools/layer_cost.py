#!/usr/bin/env python3
"""What a larger hidden layer costs the search, with the trees held fixed.

  tools/layer_cost.py pad NET OUT HIDDEN      NET with zero units added up to HIDDEN
  tools/layer_cost.py search ENGINE NET NODES "go NODES" from four positions

A padded network evaluates every position as NET does (a zero unit adds
nothing), so the engine searches the same trees and only the layer's cost
differs: time `search` with NET and with its padded copies, whole process,
in turn."""
import struct
import sys

from uci_engine import UciEngine

# The file format of version 2 (src/nnue/architecture.h): magic, ten u32
# fields, the 64-byte king bucket map, then the parameters.
VERSION = 2
HEADER_FIELDS = 10
HEADER_BYTES = 4 + 4 * HEADER_FIELDS + 64
INPUTS_PER_BUCKET = 768

# The start position, the Two Knights after 3... Nf6, "kiwipete" and its rook ending.
POSITIONS = [
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
]


def pad(source, target, hidden):
    data = open(source, "rb").read()
    if len(data) < HEADER_BYTES or data[:4] != b"TSNN" or struct.unpack_from("<I", data, 4)[0] != VERSION:
        sys.exit(f"{source}: not a network file of version {VERSION}")
    fields = list(struct.unpack_from(f"<{HEADER_FIELDS}I", data, 4))
    king_buckets, old_hidden, output_buckets = fields[2], fields[4], fields[5]
    if hidden < old_hidden or hidden % 16:
        sys.exit(f"HIDDEN must be a multiple of 16 and at least {old_hidden}")
    # Every row of hidden values: the feature rows, the bias, and each output
    # bucket's two halves; the i32 output biases follow unchanged.
    rows = king_buckets * INPUTS_PER_BUCKET + 1 + 2 * output_buckets
    zeros = bytes(2 * (hidden - old_hidden))
    at = HEADER_BYTES
    padded = []
    for _ in range(rows):
        padded.append(data[at:at + 2 * old_hidden] + zeros)
        at += 2 * old_hidden
    if at + 4 * output_buckets != len(data):
        sys.exit(f"{source}: not a network file of the layout its header gives")
    fields[4] = hidden
    header = data[:4] + struct.pack(f"<{HEADER_FIELDS}I", *fields) + data[4 + 4 * HEADER_FIELDS:HEADER_BYTES]
    open(target, "wb").write(header + b"".join(padded) + data[at:])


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
    elif len(sys.argv) == 5 and sys.argv[1] == "search":
        search(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        sys.exit(__doc__)
