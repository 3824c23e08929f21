#!/usr/bin/env python3
"""Converts a network file of version 1 to version 2: one king bucket (the
map all zero), not mirrored, one output bucket, the same weights.

Version 1 (the history this tool exists for, little-endian):
  char[4] "TSNN", u32 version 1, u32 inputs 768, u32 hidden, u32 activation,
  u32 output scale, u32 QA, u32 QB, then featureWeights[768][hidden],
  featureBias[hidden], outputWeights[2 * hidden] (i16 each), i32 outputBias.
With one king bucket and one output bucket version 2 stores the parameters
in the same order, so only the header changes.

Usage: tools/train/convert_network_v1.py IN.tsnn OUT.tsnn
"""
import struct
import sys

import network_file

V1_HEADER = struct.Struct("<4s7I")


def convert(data):
    magic, version, inputs, hidden, activation, scale, qa, qb = V1_HEADER.unpack_from(data)
    if magic != b"TSNN" or version != 1 or inputs != 768:
        raise ValueError("not a version-1 network file")
    weights = data[V1_HEADER.size:]
    header = dict(version=network_file.VERSION, bucket_inputs=inputs, king_buckets=1, mirrored=0, hidden=hidden,
                  output_buckets=1, activation=activation, scale=scale, qa=qa, qb=qb, king_bucket=bytes(64))
    if len(weights) != network_file.parameter_bytes(header):
        raise ValueError("version-1 network file has the wrong length")
    return network_file.pack_header(header) + weights


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[-1])
    with open(sys.argv[1], "rb") as source:
        data = source.read()
    try:
        converted = convert(data)
    except ValueError as error:
        sys.exit(f"{sys.argv[1]}: {error}")
    with open(sys.argv[2], "wb") as out:
        out.write(converted)


if __name__ == "__main__":
    main()
