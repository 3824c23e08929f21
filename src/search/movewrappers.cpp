/*
 * Makes and takes back moves while filling the thread's stacks. The slot at the current height
 * receives the move and its undo data, and the slot above it the child's network update. Height
 * rises only once a move stands, and taking back lowers it first to find the same slot, so moves
 * must be taken back in reverse order.
 */
#include "board/makemove.h"
#include "search/thread.h"
#include "tt/transposition.h"

static void record(SearchThread* thread, Board* board, Move move) {
    const int height = thread->height;
    thread->moveStack[height] = move;
    // Must be read before applyMove, while the piece is still on its from square.
    thread->pieceStack[height] = pieceType(board->squares[moveFrom(move)]);
    applyMove(board, move, &thread->undoStack[height]);
    // The child's table entry loads while the move is checked and the
    // network's update is queued, before the child's search asks for it.
    prefetchTTEntry(board->hash);
    nnuePush(&thread->evalState.nnueStack[height + 1], &board->changes);
}

bool apply(SearchThread* thread, Board* board, Move move) {
    if (move == MOVE_NULL) {
        applyNullMove(thread, board);
        return true;
    }
    record(thread, board, move);
    if (!moveWasLegal(board)) {
        // Height was not raised yet, so the next move tried here overwrites the same slots.
        revertMove(board, move, &thread->undoStack[thread->height]);
        return false;
    }
    thread->height++;
    return true;
}

void applyLegal(SearchThread* thread, Board* board, Move move) {
    record(thread, board, move);
    thread->height++;
}

void applyNullMove(SearchThread* thread, Board* board) {
    const int height = thread->height;
    // pieceStack is left as it was; the history lookups check for MOVE_NULL before they use it.
    thread->moveStack[height] = MOVE_NULL;
    applyNullMove(board, &thread->undoStack[height]);
    prefetchTTEntry(board->hash);
    nnuePush(&thread->evalState.nnueStack[height + 1], &board->changes);
    thread->height++;
}

void revertNullMove(SearchThread* thread, Board* board) { revertNullMove(board, &thread->undoStack[--thread->height]); }

void revert(SearchThread* thread, Board* board, Move move) {
    if (move == MOVE_NULL) {
        revertNullMove(thread, board);
        return;
    }
    thread->height--;
    revertMove(board, move, &thread->undoStack[thread->height]);
}
