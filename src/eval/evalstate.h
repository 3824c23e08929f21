#pragma once
// What the evaluation keeps from one position to the next in one search
// thread: the network's accumulators by height and their cache by king
// position, the caches of whole evaluations and of the pawn and king terms,
// and the contempt they include.
#include "core/types.h"
#include "eval/evalcache.h"
#include "eval/score.h"
#include "nnue/stack.h"

struct EvalState {
    NnueStackEntry nnueStack[MAX_PLY + 1];
    NnueAccumulatorCache nnueCache;
    EvalCacheEntry evalCache[EVAL_CACHE_SIZE];
    PawnKingEntry pawnKingCache[PAWN_KING_CACHE_SIZE];
    PackedScore contempt;  // from White's view
};

// Readies state for a search from board at height 0 with the given contempt.
// The cached evaluations include the contempt, so another one empties them;
// the accumulator cache starts afresh, as the network may have changed.
void beginEvaluations(EvalState* state, PackedScore contempt);
