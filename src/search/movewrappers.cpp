#include "search/movewrappers.h"

#include "bitboards/bits.h"
#include "board/makemove.h"
#include "board/zobrist.h"

static void record(SearchThread* thread, Board* board, Move move) {
    const int height = thread->height;
    thread->moveStack[height] = move;
    thread->pieceStack[height] = pieceType(board->squares[moveFrom(move)]);
    applyMove(board, move, &thread->undoStack[height]);
}

bool apply(SearchThread* thread, Board* board, Move move) {
    if (move == MOVE_NULL) {
        applyNullMove(thread, board);
        return true;
    }
    record(thread, board, move);
    if (!moveWasLegal(board)) {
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

// Castling rights, material and the pawn-king key are untouched by a pass;
// kingAttackers stays zero because no null move is made in check.
void applyNullMove(SearchThread* thread, Board* board) {
    const int height = thread->height;
    UndoInfo& undo = thread->undoStack[height];
    thread->moveStack[height] = MOVE_NULL;
    undo.hash = board->hash;
    undo.epSquare = board->epSquare;
    undo.halfMoveCounter = board->halfMoveCounter;

    board->halfMoveCounter++;
    board->turn = !board->turn;
    board->history[board->historyCount++] = board->hash;
    board->hash ^= ZobristTurnKey;
    if (board->epSquare != NO_SQUARE) {
        board->hash ^= ZobristEnpassKeys[fileOf(board->epSquare)];
        board->epSquare = NO_SQUARE;
    }
    thread->height++;
}

void revertNullMove(SearchThread* thread, Board* board) {
    const UndoInfo& undo = thread->undoStack[--thread->height];
    board->hash = undo.hash;
    board->epSquare = undo.epSquare;
    board->halfMoveCounter = undo.halfMoveCounter;
    board->historyCount--;
    board->turn = !board->turn;
}

void revert(SearchThread* thread, Board* board, Move move) {
    if (move == MOVE_NULL) {
        revertNullMove(thread, board);
        return;
    }
    thread->height--;
    revertMove(board, move, &thread->undoStack[thread->height]);
}
