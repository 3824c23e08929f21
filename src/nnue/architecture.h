#pragma once
// The network's architecture: every fact the engine's inference and the
// trainer (tools/nnue) share. A new architecture is written here, with a new
// version, and both follow. Below it only the engine's codes (core/types.h),
// so the trainer needs no part of the engine to be linked.
//
// 768 inputs per perspective: the colour relative to the perspective x 6
// piece types x 64 squares, the board mirrored vertically for Black. One
// hidden layer per perspective (its values the accumulator), a clipped or
// squared-clipped activation, one output from the side to move's half and
// then the other's.
//
// File format (little-endian):
//   char[4] magic, u32 version, u32 inputs, u32 hidden, u32 activation,
//   u32 output scale, u32 QA, u32 QB,
//   i16 featureWeights[inputs][hidden], i16 featureBias[hidden],
//   i16 outputWeights[2 * hidden] (side to move's half first), i32 outputBias.
// A hidden value h stands for h / QA, an output weight w for w / QB; the
// output bias is in units of 1 / (QA * QB); the output times the output
// scale is centipawns.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/types.h"

constexpr char NNUE_MAGIC[4] = {'T', 'S', 'N', 'N'};
constexpr uint32_t NNUE_VERSION = 1;

constexpr int NNUE_PIECE_TYPES = 6;
constexpr int NNUE_SQUARES = 64;
constexpr int NNUE_COLOUR_INPUTS = NNUE_PIECE_TYPES * NNUE_SQUARES;  // one colour's pieces
constexpr int NNUE_INPUTS = 2 * NNUE_COLOUR_INPUTS;
constexpr int NNUE_MAX_HIDDEN = 512;
constexpr int NNUE_HIDDEN_STEP = 16;  // the hidden size is a multiple of this

enum NnueActivation { NNUE_CRELU = 0, NNUE_SCRELU = 1 };

constexpr int NNUE_QA = 255;
constexpr int NNUE_QB = 64;
constexpr int NNUE_OUTPUT_SCALE = 400;  // the one the trainer writes; a file may carry another

// The input a piece (core/types.h code) on a square is, seen from perspective.
constexpr int nnueFeature(int perspective, int piece, int sq) {
    const int relative = pieceColour(piece) != perspective;
    const int square = perspective == WHITE ? sq : sq ^ 56;
    return relative * NNUE_COLOUR_INPUTS + pieceType(piece) * NNUE_SQUARES + square;
}

// The same input seen from the other perspective.
constexpr int nnueMirroredFeature(int feature) {
    const int relative = feature / NNUE_COLOUR_INPUTS, rest = feature % NNUE_COLOUR_INPUTS;
    return (1 - relative) * NNUE_COLOUR_INPUTS + (rest - rest % NNUE_SQUARES) + ((rest % NNUE_SQUARES) ^ 56);
}

// The parameters in file order; offsets count parameters, not bytes.
constexpr size_t nnueFeatureBiasAt(int hidden) { return size_t(NNUE_INPUTS) * hidden; }
constexpr size_t nnueOutputWeightsAt(int hidden) { return nnueFeatureBiasAt(hidden) + hidden; }
constexpr size_t nnueOutputBiasAt(int hidden) { return nnueOutputWeightsAt(hidden) + 2 * size_t(hidden); }
constexpr size_t nnueParameterCount(int hidden) { return nnueOutputBiasAt(hidden) + 1; }

struct NnueHeader {
    uint32_t version, inputs, hidden, activation, scale, qa, qb;
};
constexpr int NNUE_HEADER_BYTES = 4 + 4 * 7;

// Every parameter is an i16 but the i32 output bias.
constexpr size_t nnueFileBytes(int hidden) { return NNUE_HEADER_BYTES + 2 * nnueOutputBiasAt(hidden) + 4; }

// The header's fields in file order, after the magic.
template <typename Field>
inline void nnueForEachHeaderField(NnueHeader* header, Field field) {
    uint32_t* const fields[] = {&header->version, &header->inputs, &header->hidden, &header->activation,
                                &header->scale,   &header->qa,     &header->qb};
    for (uint32_t* value : fields) field(value);
}

inline void nnueWriteHeader(NnueHeader header, uint8_t out[NNUE_HEADER_BYTES]) {
    std::memcpy(out, NNUE_MAGIC, sizeof NNUE_MAGIC);
    uint8_t* p = out + sizeof NNUE_MAGIC;
    nnueForEachHeaderField(&header, [&p](uint32_t* value) {
        for (int i = 0; i < 4; i++) *p++ = uint8_t(*value >> (8 * i));
    });
}

// False when bytes do not begin with a network header.
inline bool nnueReadHeader(const uint8_t* bytes, size_t size, NnueHeader* header) {
    if (size < size_t(NNUE_HEADER_BYTES) || std::memcmp(bytes, NNUE_MAGIC, sizeof NNUE_MAGIC) != 0) return false;
    const uint8_t* p = bytes + sizeof NNUE_MAGIC;
    nnueForEachHeaderField(header, [&p](uint32_t* value) {
        *value = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        p += 4;
    });
    return true;
}
