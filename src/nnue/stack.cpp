#include "nnue/stack.h"

#include <cstring>

#include "bitboards/bits.h"
#include "nnue/kernels.h"

void nnueResetCache(NnueAccumulatorCache* cache) {
    for (auto& perspective : cache->entries)
        for (NnueCacheEntry& entry : perspective) entry.filled = false;
}

void nnueRebuildFromCache(const NnueNetwork* network, NnueAccumulatorCache* cache, const Board* board,
                          int perspective, int16_t* values) {
    const int hidden = network->layout.hidden;
    const int kingSq = kingSquare(board, perspective);
    const NnueViewpoint view = nnueViewpoint(network, perspective, kingSq);
    NnueCacheEntry* entry = &cache->entries[perspective][nnueView(network->layout, perspective, kingSq)];
    if (!entry->filled) {
        std::memcpy(entry->values, network->featureBias, sizeof(int16_t) * size_t(hidden));
        std::memset(entry->pieces, 0, sizeof entry->pieces);
        entry->filled = true;
    }
    for (int colour = WHITE; colour <= BLACK; colour++) {
        for (int type = PAWN; type <= KING; type++) {
            const int piece = makePiece(type, colour);
            const Bitboard now = board->pieces[type] & board->colours[colour];
            Bitboard& cached = entry->pieces[colour][type];
            for (Bitboard gone = cached & ~now; gone;) {
                const int sq = poplsb(&gone);
                nnueUpdateRow<false>(entry->values, nnueFeatureRow(network, view, perspective, piece, sq), hidden);
            }
            for (Bitboard added = now & ~cached; added;) {
                const int sq = poplsb(&added);
                nnueUpdateRow<true>(entry->values, nnueFeatureRow(network, view, perspective, piece, sq), hidden);
            }
            cached = now;
        }
    }
    std::memcpy(values, entry->values, sizeof(int16_t) * size_t(hidden));
}

namespace {

// Whether changes move perspective's king into another view.
bool changesView(const NnueNetwork* network, const PieceChanges* changes, int perspective) {
    const int king = makePiece(KING, perspective);
    for (int i = 0; i < changes->count; i++)
        if (changes->piece[i] == king)
            return nnueView(network->layout, perspective, changes->from[i]) !=
                   nnueView(network->layout, perspective, changes->to[i]);
    return false;
}

void bringUpToDate(const NnueNetwork* network, NnueStackEntry* stack, NnueAccumulatorCache* cache, int height,
                   const Board* board, int perspective) {
    int base = height;
    while (!stack[base].computed[perspective]) {
        if (base == 0 || changesView(network, &stack[base].changes, perspective)) {
            nnueRebuildFromCache(network, cache, board, perspective, stack[height].acc.values[perspective]);
            stack[height].computed[perspective] = true;
            return;
        }
        base--;
    }
    // No king move of this perspective changed its view on the way up, so
    // the board's view is every height's.
    const NnueViewpoint view = nnueViewpoint(network, perspective, kingSquare(board, perspective));
    for (int h = base + 1; h <= height; h++) {
        nnueApplyChanges(network, &stack[h].changes, perspective, view, stack[h - 1].acc.values[perspective],
                         stack[h].acc.values[perspective]);
        stack[h].computed[perspective] = true;
    }
}

}  // namespace

int nnueEvaluateStack(NnueStackEntry* stack, NnueAccumulatorCache* cache, int height, const Board* board) {
    const NnueNetwork* network = &NnueActive;
    for (int perspective = WHITE; perspective <= BLACK; perspective++)
        if (!stack[height].computed[perspective])
            bringUpToDate(network, stack, cache, height, board, perspective);
    return nnueOutput(network, &stack[height].acc, board->turn, nnueBoardOutputBucket(network, board));
}
