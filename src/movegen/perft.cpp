/*
 * Counts leaves by playing and reverting each pseudo-legal move on one shared board, recursing
 * only after moves that prove legal.
 */
#include "movegen/perft.h"

#include "board/makemove.h"
#include "movegen/movegen.h"

uint64_t perft(Board* board, int depth, const std::atomic<int>* stop) {
    if (depth == 0) return 1;
    if (stop && stop->load(std::memory_order_relaxed)) return 0;
    Move moves[MOVE_LIST_SIZE];
    int size = genAllNoisyMoves(board, moves);
    size += genAllQuietMoves(board, moves + size);

    uint64_t found = 0;
    UndoInfo undo;
    for (int i = size - 1; i >= 0; i--) {
        applyMove(board, moves[i], &undo);
        // At depth 1 each legal move is itself a leaf, which saves a call per leaf.
        if (moveWasLegal(board)) found += depth == 1 ? 1 : perft(board, depth - 1, stop);
        revertMove(board, moves[i], &undo);
    }
    return found;
}
