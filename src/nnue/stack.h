#pragma once
// The accumulators of one search thread, one per height, brought up to date
// only when a position is evaluated: from the nearest computed one below by
// the recorded piece changes, or afresh from the board if none is.
#include "nnue/network.h"

struct NnueStackEntry {
    NnueAccumulator acc;
    PieceChanges changes;  // from the position one height below
    bool computed;
};

// The entry of a new height after a move or pass from the one below.
inline void nnuePush(NnueStackEntry* entry, const PieceChanges* changes) {
    entry->changes = *changes;
    entry->computed = false;
}

// The network's value of board, which stands at height of stack.
int nnueEvaluateStack(NnueStackEntry* stack, int height, const Board* board);
