#pragma once
// The accumulators of one search thread, one per height, brought up to date
// only when a position is evaluated, each perspective on its own: from the
// nearest computed one below by the recorded piece changes while the
// perspective's view (its king bucket and orientation) stays the same, or
// else from the thread's accumulator cache.
#include "nnue/network.h"

struct NnueStackEntry {
    NnueAccumulator acc;
    PieceChanges changes;  // from the position one height below
    bool computed[2];      // by perspective
};

// One perspective's accumulator for one view and the pieces it reflects, by
// colour and type; a king move into the view starts from it and applies
// only the pieces that differ.
struct NnueCacheEntry {
    int16_t values[NNUE_MAX_HIDDEN];
    Bitboard pieces[2][NNUE_PIECE_TYPES];
    bool filled;  // false: as if it held the bias and no pieces
};

struct NnueAccumulatorCache {
    NnueCacheEntry entries[2][2 * NNUE_MAX_KING_BUCKETS];  // by perspective and view
};

// The entry's accumulator must be brought up to date before its next use.
inline void nnueMarkStale(NnueStackEntry* entry) { entry->computed[WHITE] = entry->computed[BLACK] = false; }

// The entry of a new height after a move or pass from the one below.
inline void nnuePush(NnueStackEntry* entry, const PieceChanges* changes) {
    entry->changes = *changes;
    nnueMarkStale(entry);
}

// Forgets every cached accumulator: after a new network, or a new game.
void nnueResetCache(NnueAccumulatorCache* cache);

// One perspective's values for board from the cache entry of its view,
// which then reflects board.
void nnueRebuildFromCache(const NnueNetwork* network, NnueAccumulatorCache* cache, const Board* board,
                          int perspective, int16_t* values);

// The network's value of board, which stands at height of stack.
int nnueEvaluateStack(NnueStackEntry* stack, NnueAccumulatorCache* cache, int height, const Board* board);
