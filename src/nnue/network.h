#pragma once
// The network evaluation (architecture.h): the network record, reading it
// from a file, and the accumulators' refresh, update and output. All
// arithmetic is in integers, so every build on every platform gives the
// same values.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "board/board.h"
#include "nnue/architecture.h"
#include "nnue/kernels.h"
#include "platform/memory.h"

// The feature weights are read a row at a time at random: a row starts on a
// cache line, so no vector load of it spans two, and on Linux they lie in
// huge pages, so that rows of many king buckets seldom miss the TLB.
template <typename T>
struct NnueTableAllocator {
    using value_type = T;
    NnueTableAllocator() = default;
    template <typename U>
    NnueTableAllocator(const NnueTableAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(allocateLargeTable(n * sizeof(T))); }
    void deallocate(T* p, size_t n) { freeLargeTable(p, n * sizeof(T)); }
    bool operator==(const NnueTableAllocator&) const = default;
};
using NnueWeights = std::vector<int16_t, NnueTableAllocator<int16_t>>;

struct NnueNetwork {
    NnueLayout layout;
    int activation;
    int scale;
    NnueWeights featureWeights;  // [king buckets x 768][hidden], sized by the file
    alignas(32) int16_t featureBias[NNUE_MAX_HIDDEN];
    alignas(32) int16_t outputWeights[NNUE_MAX_OUTPUT_BUCKETS][2 * NNUE_MAX_HIDDEN];
    int32_t outputBias[NNUE_MAX_OUTPUT_BUCKETS];
};

// Not over-aligned: it lives in the thread records, which come from calloc.
struct NnueAccumulator {
    int16_t values[2][NNUE_MAX_HIDDEN];  // by perspective: white, black
};

// How one perspective sees the board: which king bucket's weights it uses
// and the value every square is xor-ed with.
struct NnueViewpoint {
    int bucket;
    int orientation;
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

inline NnueViewpoint nnueViewpoint(const NnueNetwork* network, int perspective, int kingSq) {
    return {nnueKingBucket(network->layout, perspective, kingSq),
            nnueOrientation(network->layout, perspective, kingSq)};
}

// The weights of one input: hidden values in a row.
inline const int16_t* nnueFeatureRow(const NnueNetwork* network, NnueViewpoint view, int perspective, int piece,
                                     int sq) {
    return network->featureWeights.data() +
           size_t(nnueFeature(view.bucket, view.orientation, perspective, piece, sq)) * network->layout.hidden;
}

// Both perspectives from the board alone.
void nnueRefresh(const NnueNetwork* network, const Board* board, NnueAccumulator* acc);
// dst = src for one perspective with the recorded piece changes applied;
// the perspective's view must be the same before and after them. Inline:
// the search's most frequent update.
inline void nnueApplyChanges(const NnueNetwork* network, const PieceChanges* changes, int perspective,
                             NnueViewpoint view, const int16_t* src, int16_t* dst) {
    const int16_t* subs[3];
    const int16_t* adds[3];
    int subCount = 0, addCount = 0;
    for (int i = 0; i < changes->count; i++) {
        const int piece = changes->piece[i], from = changes->from[i], to = changes->to[i];
        if (piece == EMPTY) continue;
        if (from != NO_SQUARE) subs[subCount++] = nnueFeatureRow(network, view, perspective, piece, from);
        if (to != NO_SQUARE) adds[addCount++] = nnueFeatureRow(network, view, perspective, piece, to);
    }
    nnueApplyRows(dst, src, subs, subCount, adds, addCount, network->layout.hidden);
}

// The output bucket of board's piece count.
int nnueBoardOutputBucket(const NnueNetwork* network, const Board* board);
// The network's value for the side to move, in centipawns.
int nnueOutput(const NnueNetwork* network, const NnueAccumulator* acc, int sideToMove, int outputBucket);
// Refresh and output in one, for one-off evaluations.
int nnueEvaluateBoard(const NnueNetwork* network, const Board* board);
