/*
 * Prepares an EvalState for a new run of evaluations and serves its two caches, whole evaluations
 * and pawn-king results. Call beginEvaluations first, so that no cached evaluation made under
 * another contempt is returned.
 */
#include "eval/evalstate.h"

#include <cstring>

#include "board/placement.h"

void beginEvaluations(EvalState* state, PackedScore contempt) {
    nnueMarkStale(&state->nnueStack[0]);
    nnueResetCache(&state->nnueCache);
    // With the same contempt the cached evaluations stay usable; the pawn-king cache is kept
    // either way.
    if (state->contempt == contempt) return;
    state->contempt = contempt;
    std::memset(state->evalCache, 0, sizeof state->evalCache);
}

// Both sides to move share one entry: the turn is taken out of the key.
static uint64_t evalCacheKey(const Board* board) {
    return board->turn == BLACK ? board->hash ^ ZobristTurnKey : board->hash;
}

constexpr uint64_t EVAL_BITS = 0xFFFF;

bool getCachedEvaluation(const EvalState* state, const Board* board, int* eval) {
    uint64_t key = evalCacheKey(board);
    EvalCacheEntry entry = state->evalCache[key & (EVAL_CACHE_SIZE - 1)];
    if ((entry ^ key) & ~EVAL_BITS) return false;
    *eval = int16_t(uint16_t(entry & EVAL_BITS));
    return true;
}

void storeCachedEvaluation(EvalState* state, const Board* board, int eval) {
    uint64_t key = evalCacheKey(board);
    // eval must fit in 16 signed bits, or the lookup returns a different number.
    state->evalCache[key & (EVAL_CACHE_SIZE - 1)] = (key & ~EVAL_BITS) | (uint16_t(eval) & EVAL_BITS);
}

// The pointer leads into the cache itself, so a later store to the same slot changes what it
// shows.
const PawnKingEntry* getCachedPawnKingEval(const EvalState* state, const Board* board) {
    const PawnKingEntry* entry = &state->pawnKingCache[board->pawnKingHash & (PAWN_KING_CACHE_SIZE - 1)];
    return entry->key == board->pawnKingHash ? entry : nullptr;
}

void storeCachedPawnKingEval(EvalState* state, const PawnKingEntry* entry) {
    state->pawnKingCache[entry->key & (PAWN_KING_CACHE_SIZE - 1)] = *entry;
}
