/*
 * Looks up and stores whole evaluations and pawn-king results in tables owned by one search
 * thread. Each key has exactly one slot, and a store overwrites whatever was there.
 */
#include "eval/evalcache.h"

#include "board/zobrist.h"
#include "search/thread.h"

// Both sides to move share one entry: the turn is taken out of the key.
static uint64_t evalCacheKey(const Board* board) {
    return board->turn == BLACK ? board->hash ^ ZobristTurnKey : board->hash;
}

constexpr uint64_t EVAL_BITS = 0xFFFF;

bool getCachedEvaluation(const SearchThread* thread, const Board* board, int* eval) {
    uint64_t key = evalCacheKey(board);
    EvalCacheEntry entry = thread->evalCache[key & (EVAL_CACHE_SIZE - 1)];
    // The slot index is the low 16 bits and the entry holds the upper 48, so together they check
    // the whole key.
    if ((entry ^ key) & ~EVAL_BITS) return false;
    *eval = int16_t(uint16_t(entry & EVAL_BITS));
    return true;
}

void storeCachedEvaluation(SearchThread* thread, const Board* board, int eval) {
    uint64_t key = evalCacheKey(board);
    // The cast keeps a negative value out of the key bits: -5 becomes 0xFFFB.
    thread->evalCache[key & (EVAL_CACHE_SIZE - 1)] = (key & ~EVAL_BITS) | (uint16_t(eval) & EVAL_BITS);
}

const PawnKingEntry* getCachedPawnKingEval(const SearchThread* thread, const Board* board) {
    const PawnKingEntry* entry = &thread->pawnKingCache[board->pawnKingHash & (PAWN_KING_CACHE_SIZE - 1)];
    return entry->key == board->pawnKingHash ? entry : nullptr;
}

void storeCachedPawnKingEval(SearchThread* thread, const PawnKingEntry* entry) {
    thread->pawnKingCache[entry->key & (PAWN_KING_CACHE_SIZE - 1)] = *entry;
}
