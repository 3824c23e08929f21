#include "nnue/stack.h"

#include <cstring>

#include "bitboards/bits.h"
#include "nnue/kernels.h"

void nnueResetCache(NnueAccumulatorCache* cache) {
    // Clearing the flag is enough, since an unfilled entry has its values and pieces rewritten
    // before use.
    for (auto& perspective : cache->entries)
        for (NnueCacheEntry& entry : perspective) entry.filled = false;
}

namespace {

// One perspective's values for board from the cache entry of its view,
// which then reflects board: only the pieces that differ cost a row.
void rebuildFromCache(const NnueNetwork* network, NnueAccumulatorCache* cache, const Board* board, int perspective,
                      int16_t* values) {
    const int hidden = network->layout.hidden;
    const int kingSq = kingSquare(board, perspective);
    const NnueViewpoint view = nnueViewpoint(network, perspective, kingSq);
    NnueCacheEntry* entry = &cache->entries[perspective][nnueView(network->layout, perspective, kingSq)];
    if (!entry->filled) {
        std::memcpy(entry->values, network->featureBias, sizeof(int16_t) * size_t(hidden));
        std::memset(entry->pieces, 0, sizeof entry->pieces);
        entry->filled = true;
    }
    // A board, and so the entry, holds a piece a square at most.
    const int16_t* subs[NNUE_SQUARES];
    const int16_t* adds[NNUE_SQUARES];
    int subCount = 0, addCount = 0;
    for (int colour = WHITE; colour <= BLACK; colour++) {
        for (int type = PAWN; type <= KING; type++) {
            const int piece = makePiece(type, colour);
            const Bitboard now = board->pieces[type] & board->colours[colour];
            Bitboard& cached = entry->pieces[colour][type];
            for (Bitboard gone = cached & ~now; gone;)
                subs[subCount++] = nnueFeatureRow(network, view, perspective, piece, poplsb(&gone));
            for (Bitboard added = now & ~cached; added;)
                adds[addCount++] = nnueFeatureRow(network, view, perspective, piece, poplsb(&added));
            cached = now;
        }
    }
    nnueApplyRowsInPlace(entry->values, values, subs, subCount, adds, addCount, hidden);
}

// Whether changes move perspective's king into another view.
bool changesView(const NnueNetwork* network, const PieceChanges* changes, int perspective) {
    // Only perspective's own king sets its view; the other king is an ordinary feature.
    const int king = makePiece(KING, perspective);
    for (int i = 0; i < changes->count; i++)
        if (changes->piece[i] == king)
            return nnueView(network->layout, perspective, changes->from[i]) !=
                   nnueView(network->layout, perspective, changes->to[i]);
    return false;
}

// The height of perspective's nearest computed accumulator from which the
// piece changes lead to board without a change of view; -1 when there is none.
int incrementalBase(const NnueNetwork* network, const NnueStackEntry* stack, int height, int perspective) {
    int base = height;
    while (!stack[base].computed[perspective]) {
        // The changes at base lead up from base - 1, so they are checked before stepping down.
        // Height 0 has nothing below it.
        if (base == 0 || changesView(network, &stack[base].changes, perspective)) return -1;
        base--;
    }
    return base;
}

}  // namespace

int nnueEvaluateStack(NnueStackEntry* stack, NnueAccumulatorCache* cache, int height, const Board* board) {
    const NnueNetwork* network = &NnueActive;
    int base[2];
    NnueViewpoint views[2];
    for (int perspective = WHITE; perspective <= BLACK; perspective++) {
        base[perspective] = incrementalBase(network, stack, height, perspective);
        if (base[perspective] < 0) {
            rebuildFromCache(network, cache, board, perspective, stack[height].acc.values[perspective]);
            stack[height].computed[perspective] = true;
            base[perspective] = height;
        }
        // No king move changed the view between the base and board.
        views[perspective] = nnueViewpoint(network, perspective, kingSquare(board, perspective));
    }
    for (int h = (base[WHITE] < base[BLACK] ? base[WHITE] : base[BLACK]) + 1; h <= height; h++) {
        NnueStackEntry* entry = &stack[h];
        for (int perspective = WHITE; perspective <= BLACK; perspective++) {
            if (h <= base[perspective]) continue;
            nnueApplyChanges(network, &entry->changes, perspective, views[perspective],
                             stack[h - 1].acc.values[perspective], entry->acc.values[perspective]);
            entry->computed[perspective] = true;
        }
    }
    return nnueOutput(network, &stack[height].acc, board->turn, nnueBoardOutputBucket(network, board));
}
