#pragma once
// The network evaluation: 768 piece-square inputs seen from each side, one
// hidden layer per side (its values the accumulator), a clipped or
// squared-clipped activation and one output. All arithmetic is in integers,
// so every build on every platform gives the same values.
//
// File format (little-endian), as written by tools/train_nnue:
//   char[4] "TSNN", u32 version (1), u32 inputs (768), u32 hidden,
//   u32 activation (0 clipped, 1 squared-clipped), u32 output scale,
//   u32 QA (255), u32 QB (64),
//   i16 featureWeights[768][hidden], i16 featureBias[hidden],
//   i16 outputWeights[2 * hidden] (side to move's half first), i32 outputBias.
// A hidden value h stands for h / QA, an output weight w for w / QB; the
// output bias is in units of 1 / (QA * QB).
#include <cstddef>
#include <cstdint>

#include "board/board.h"

constexpr int NNUE_INPUTS = 768;
constexpr int NNUE_MAX_HIDDEN = 512;
constexpr int NNUE_HIDDEN_STEP = 16;  // the hidden size is a multiple of this
constexpr int NNUE_QA = 255;
constexpr int NNUE_QB = 64;
constexpr uint32_t NNUE_VERSION = 1;
constexpr int NNUE_HEADER_BYTES = 32;

enum NnueActivation { NNUE_CRELU = 0, NNUE_SCRELU = 1 };

struct NnueNetwork {
    int hidden;
    int activation;
    int scale;
    int32_t outputBias;
    alignas(32) int16_t featureWeights[NNUE_INPUTS * NNUE_MAX_HIDDEN];
    alignas(32) int16_t featureBias[NNUE_MAX_HIDDEN];
    alignas(32) int16_t outputWeights[2 * NNUE_MAX_HIDDEN];
};

// Not over-aligned: it lives in the thread records, which come from calloc.
struct NnueAccumulator {
    int16_t values[2][NNUE_MAX_HIDDEN];  // by perspective: white, black
};

// UseNNUE: the search evaluates with the network instead of the hand-tuned terms.
constexpr int USE_NNUE_DEFAULT = 1;
extern int USE_NNUE;

// The network in use: the built-in one unless EvalFile loaded another.
extern NnueNetwork NnueActive;

// Reads a network from bytes in the format above. Returns nullptr on
// success; otherwise a message saying what is wrong, with network unchanged.
const char* nnueParse(NnueNetwork* network, const uint8_t* bytes, size_t size);

// Installs the built-in network; called once at start-up.
void nnueInit();

// Loads the file at path into NnueActive. Returns nullptr on success or a
// message saying why not, with the network in use kept.
const char* nnueLoadFile(const char* path);

// The input a piece on a square is, seen from perspective.
inline int nnueFeature(int perspective, int piece, int sq) {
    const int relative = pieceColour(piece) != perspective;
    const int square = perspective == WHITE ? sq : sq ^ 56;
    return relative * 384 + pieceType(piece) * 64 + square;
}

// Both perspectives from the board alone.
void nnueRefresh(const NnueNetwork* network, const Board* board, NnueAccumulator* acc);
// dst = src with the recorded piece changes applied.
void nnueApplyChanges(const NnueNetwork* network, const PieceChanges* changes, const NnueAccumulator* src,
                      NnueAccumulator* dst);
// The network's value for the side to move, in centipawns.
int nnueOutput(const NnueNetwork* network, const NnueAccumulator* acc, int sideToMove);
// Refresh and output in one, for one-off evaluations.
int nnueEvaluateBoard(const NnueNetwork* network, const Board* board);
