#pragma once
// The network's architecture: every fact the engine's inference and the
// trainer (tools/train/trainer) share. A new architecture is written here, with a new
// version, and both follow. Below it only the engine's codes (core/types.h),
// so the trainer needs no part of the engine to be linked.
//
// Inputs per perspective: king buckets x 768 (the colour relative to the
// perspective x 6 piece types x 64 squares). The board is seen from the
// perspective's side (mirrored vertically for Black) and, in a mirrored
// network, also mirrored horizontally while the perspective's king stands on
// files e to h; the perspective's king square, so seen, picks the bucket
// from the file's map. One hidden layer per perspective (its values the
// accumulator), a clipped or squared-clipped activation, then one output of
// the output bucket the number of pieces picks: the side to move's half and
// then the other's.
//
// File format (little-endian):
//   char[4] magic, u32 version, u32 bucket inputs (768), u32 king buckets,
//   u32 mirrored (0 or 1), u32 hidden, u32 output buckets, u32 activation,
//   u32 output scale, u32 QA, u32 QB,
//   u8 kingBucket[64] (by the perspective's king square, seen from its side
//   and not mirrored),
//   i16 featureWeights[king buckets][768][hidden], i16 featureBias[hidden],
//   i16 outputWeights[output buckets][2 * hidden] (side to move's half first),
//   i32 outputBias[output buckets].
// A hidden value h stands for h / QA, an output weight w for w / QB; an
// output bias is in units of 1 / (QA * QB); the output times the output
// scale is centipawns.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/types.h"

constexpr char NNUE_MAGIC[4] = {'T', 'S', 'N', 'N'};
constexpr uint32_t NNUE_VERSION = 2;

constexpr int NNUE_PIECE_TYPES = 6;
constexpr int NNUE_SQUARES = 64;
constexpr int NNUE_COLOUR_INPUTS = NNUE_PIECE_TYPES * NNUE_SQUARES;  // one colour's pieces
constexpr int NNUE_BUCKET_INPUTS = 2 * NNUE_COLOUR_INPUTS;           // one king bucket's
constexpr int NNUE_MAX_KING_BUCKETS = 32;
constexpr int NNUE_MAX_OUTPUT_BUCKETS = 8;
// No 32-bit lane of the output's dot product can overflow up to this size.
constexpr int NNUE_MAX_HIDDEN = 1024;
constexpr int NNUE_HIDDEN_STEP = 16;  // the hidden size is a multiple of this

enum NnueActivation { NNUE_CRELU = 0, NNUE_SCRELU = 1 };

constexpr int NNUE_QA = 255;
constexpr int NNUE_QB = 64;
constexpr int NNUE_OUTPUT_SCALE = 400;  // the trainer's default; a file may carry another
constexpr int NNUE_MAX_OUTPUT_SCALE = 10000;

// The shape a network file declares.
struct NnueLayout {
    int kingBuckets;
    bool mirrored;
    int hidden;
    int outputBuckets;
    uint8_t kingBucket[NNUE_SQUARES];
};

// How perspective sees the board while its king stands on kingSq: the value
// every square is xor-ed with (56 flips the ranks, 7 the files).
constexpr int nnueOrientation(const NnueLayout& layout, int perspective, int kingSq) {
    const int vertical = perspective == WHITE ? 0 : 56;
    return layout.mirrored && ((kingSq ^ vertical) & 7) >= 4 ? vertical ^ 7 : vertical;
}

// The king bucket of perspective while its king stands on kingSq.
constexpr int nnueKingBucket(const NnueLayout& layout, int perspective, int kingSq) {
    return layout.kingBucket[perspective == WHITE ? kingSq : kingSq ^ 56];
}

// What an accumulator of perspective depends on besides the pieces: two
// king squares of the same view give the same inputs. Views are numbered
// 0 to 2 * king buckets - 1.
constexpr int nnueView(const NnueLayout& layout, int perspective, int kingSq) {
    return 2 * nnueKingBucket(layout, perspective, kingSq) + (nnueOrientation(layout, perspective, kingSq) & 7 ? 1 : 0);
}

// The input a piece (core/types.h code) on sq is, for perspective in the
// given king bucket and orientation.
constexpr int nnueFeature(int bucket, int orientation, int perspective, int piece, int sq) {
    const int relative = pieceColour(piece) != perspective;
    return bucket * NNUE_BUCKET_INPUTS + relative * NNUE_COLOUR_INPUTS + pieceType(piece) * NNUE_SQUARES +
           (sq ^ orientation);
}

// The output bucket of a position with this many pieces, kings included.
constexpr int nnueOutputBucket(int pieces, int outputBuckets) {
    const int perBucket = (32 + outputBuckets - 1) / outputBuckets;
    const int bucket = (pieces < 2 ? 0 : pieces - 2) / perBucket;
    return bucket < outputBuckets ? bucket : outputBuckets - 1;
}

// The parameters in file order; offsets count parameters, not bytes.
constexpr size_t nnueFeatureInputs(const NnueLayout& layout) { return size_t(layout.kingBuckets) * NNUE_BUCKET_INPUTS; }
constexpr size_t nnueFeatureBiasAt(const NnueLayout& layout) { return nnueFeatureInputs(layout) * layout.hidden; }
constexpr size_t nnueOutputWeightsAt(const NnueLayout& layout) { return nnueFeatureBiasAt(layout) + layout.hidden; }
constexpr size_t nnueOutputBiasAt(const NnueLayout& layout) {
    return nnueOutputWeightsAt(layout) + size_t(layout.outputBuckets) * 2 * layout.hidden;
}
constexpr size_t nnueParameterCount(const NnueLayout& layout) {
    return nnueOutputBiasAt(layout) + layout.outputBuckets;
}

struct NnueHeader {
    uint32_t version, bucketInputs, kingBuckets, mirrored, hidden, outputBuckets, activation, scale, qa, qb;
    uint8_t kingBucket[NNUE_SQUARES];
};
constexpr int NNUE_HEADER_FIELDS = 10;
constexpr int NNUE_HEADER_BYTES = 4 + 4 * NNUE_HEADER_FIELDS + NNUE_SQUARES;

// Every parameter is an i16 but the i32 output biases.
constexpr size_t nnueFileBytes(const NnueLayout& layout) {
    return NNUE_HEADER_BYTES + 2 * nnueOutputBiasAt(layout) + 4 * size_t(layout.outputBuckets);
}

// The header's fields in file order, after the magic and before the map.
template <typename Field>
inline void nnueForEachHeaderField(NnueHeader* header, Field field) {
    uint32_t* const fields[NNUE_HEADER_FIELDS] = {&header->version,    &header->bucketInputs, &header->kingBuckets,
                                                  &header->mirrored,   &header->hidden,       &header->outputBuckets,
                                                  &header->activation, &header->scale,        &header->qa,
                                                  &header->qb};
    for (uint32_t* value : fields) field(value);
}

// The header a file of this layout and activation carries, as the trainer writes it.
inline NnueHeader nnueHeaderOf(const NnueLayout& layout, NnueActivation activation,
                               uint32_t scale = NNUE_OUTPUT_SCALE) {
    NnueHeader header{NNUE_VERSION,
                      NNUE_BUCKET_INPUTS,
                      uint32_t(layout.kingBuckets),
                      layout.mirrored ? 1u : 0u,
                      uint32_t(layout.hidden),
                      uint32_t(layout.outputBuckets),
                      uint32_t(activation),
                      scale,
                      NNUE_QA,
                      NNUE_QB,
                      {}};
    std::memcpy(header.kingBucket, layout.kingBucket, NNUE_SQUARES);
    return header;
}

inline void nnueWriteHeader(NnueHeader header, uint8_t out[NNUE_HEADER_BYTES]) {
    std::memcpy(out, NNUE_MAGIC, sizeof NNUE_MAGIC);
    uint8_t* p = out + sizeof NNUE_MAGIC;
    nnueForEachHeaderField(&header, [&p](uint32_t* value) {
        for (int i = 0; i < 4; i++) *p++ = uint8_t(*value >> (8 * i));
    });
    std::memcpy(p, header.kingBucket, NNUE_SQUARES);
}

// False when bytes do not begin with a network header. Only the version is
// read from a file of another version, whose header may be shorter.
inline bool nnueReadHeader(const uint8_t* bytes, size_t size, NnueHeader* header) {
    if (size < sizeof NNUE_MAGIC + 4 || std::memcmp(bytes, NNUE_MAGIC, sizeof NNUE_MAGIC) != 0) return false;
    const uint8_t* p = bytes + sizeof NNUE_MAGIC;
    const auto readU32 = [](const uint8_t* q) {
        return uint32_t(q[0]) | uint32_t(q[1]) << 8 | uint32_t(q[2]) << 16 | uint32_t(q[3]) << 24;
    };
    std::memset(header, 0, sizeof *header);
    header->version = readU32(p);
    if (header->version != NNUE_VERSION) return true;
    if (size < size_t(NNUE_HEADER_BYTES)) return false;
    nnueForEachHeaderField(header, [&p, &readU32](uint32_t* value) {
        *value = readU32(p);
        p += 4;
    });
    std::memcpy(header->kingBucket, p, NNUE_SQUARES);
    return true;
}

// The layout a header declares, or false when its sizes are outside what
// this engine supports (the map's entries included).
inline bool nnueHeaderLayout(const NnueHeader& header, NnueLayout* layout) {
    if (header.bucketInputs != uint32_t(NNUE_BUCKET_INPUTS) || header.kingBuckets == 0 ||
        header.kingBuckets > uint32_t(NNUE_MAX_KING_BUCKETS) || header.mirrored > 1 || header.hidden == 0 ||
        header.hidden > uint32_t(NNUE_MAX_HIDDEN) || header.hidden % NNUE_HIDDEN_STEP != 0 ||
        header.outputBuckets == 0 || header.outputBuckets > uint32_t(NNUE_MAX_OUTPUT_BUCKETS))
        return false;
    for (uint8_t bucket : header.kingBucket)
        if (bucket >= header.kingBuckets) return false;
    layout->kingBuckets = int(header.kingBuckets);
    layout->mirrored = header.mirrored == 1;
    layout->hidden = int(header.hidden);
    layout->outputBuckets = int(header.outputBuckets);
    std::memcpy(layout->kingBucket, header.kingBucket, NNUE_SQUARES);
    return true;
}
