#pragma once
// The network evaluation (architecture.h): the network record, reading it
// from a file, and the accumulators' refresh, update and output. All
// arithmetic is in integers, so every build on every platform gives the
// same values.
#include <cstddef>
#include <cstdint>

#include "board/board.h"
#include "nnue/architecture.h"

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

// Reads a network from bytes in the file format. Returns nullptr on
// success; otherwise a message saying what is wrong, with network unchanged.
const char* nnueParse(NnueNetwork* network, const uint8_t* bytes, size_t size);

// Installs the built-in network; called once at start-up.
void nnueInit();

// Loads the file at path into NnueActive. Returns nullptr on success or a
// message saying why not, with the network in use kept.
const char* nnueLoadFile(const char* path);

// Both perspectives from the board alone.
void nnueRefresh(const NnueNetwork* network, const Board* board, NnueAccumulator* acc);
// dst = src with the recorded piece changes applied.
void nnueApplyChanges(const NnueNetwork* network, const PieceChanges* changes, const NnueAccumulator* src,
                      NnueAccumulator* dst);
// The network's value for the side to move, in centipawns.
int nnueOutput(const NnueNetwork* network, const NnueAccumulator* acc, int sideToMove);
// Refresh and output in one, for one-off evaluations.
int nnueEvaluateBoard(const NnueNetwork* network, const Board* board);
