"""The network file of version 2 (src/nnue/architecture.h), for the Python
tools that read or write one: the header as named fields, and the parameters
as the bytes that follow it.

Little-endian: char[4] "TSNN", ten u32 fields (FIELDS below), the u8 king
bucket map of 64 squares, then i16 featureWeights[king buckets][768][hidden],
i16 featureBias[hidden], i16 outputWeights[output buckets][2 * hidden] and
i32 outputBias[output buckets]."""
import struct

MAGIC = b"TSNN"
VERSION = 2
FIELDS = ("version", "bucket_inputs", "king_buckets", "mirrored", "hidden", "output_buckets", "activation",
          "scale", "qa", "qb")
HEADER = struct.Struct(f"<4s{len(FIELDS)}I64s")
INPUTS_PER_BUCKET = 768


def hidden_rows(header):
    """The rows of hidden-layer width that follow the header, in file order: the
    feature rows, the bias, and each output bucket's two halves."""
    return header["king_buckets"] * INPUTS_PER_BUCKET + 1 + 2 * header["output_buckets"]


def parameter_bytes(header):
    """The length of the parameters a header of this layout promises."""
    return 2 * header["hidden"] * hidden_rows(header) + 4 * header["output_buckets"]


def pack_header(header):
    return HEADER.pack(MAGIC, *(header[name] for name in FIELDS), header["king_bucket"])


def parse(data):
    """(header as a dict, parameter bytes); ValueError when data is not a whole
    network file of version 2."""
    if len(data) < HEADER.size:
        raise ValueError("shorter than a network header")
    magic, *fields, king_bucket = HEADER.unpack_from(data)
    header = dict(zip(FIELDS, fields), king_bucket=king_bucket)
    if magic != MAGIC or header["version"] != VERSION:
        raise ValueError(f"not a network file of version {VERSION}")
    parameters = data[HEADER.size:]
    if len(parameters) != parameter_bytes(header):
        raise ValueError("not a network file of the layout its header gives")
    return header, parameters


def read(path):
    with open(path, "rb") as source:
        return parse(source.read())


def write(path, header, parameters):
    with open(path, "wb") as out:
        out.write(pack_header(header) + parameters)
