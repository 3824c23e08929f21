/*
 * Detects draws by move count, repetition and material. Repetition relies on applyMove storing the
 * hash before each move and on captures and pawn moves resetting halfMoveCounter.
 */
#include "board/draw.h"

#include "bitboards/bits.h"

bool boardIsDrawn(const Board* board, int height) {
    return boardDrawnByFiftyMoveRule(board) || boardDrawnByRepetition(board, height)
        || boardDrawnByInsufficientMaterial(board);
}

bool boardDrawnByFiftyMoveRule(const Board* board) { return board->halfMoveCounter > 99; }

// One repetition inside the search line draws; one reaching back past the
// root needs two earlier occurrences.
bool boardDrawnByRepetition(const Board* board, int height) {
    const int n = board->historyCount, r = board->halfMoveCounter;
    bool seenBeforeRoot = false;
    // history[n - 2] is the nearest earlier position with the same side to move. With n = 10 and r
    // = 6 the loop visits 8, 6 and 4; i >= 0 covers a counter that a FEN started above zero.
    for (int i = n - 2; i >= 0 && i >= n - r; i -= 2) {
        if (board->history[i] != board->hash) continue;
        if (i > n - height || seenBeforeRoot) return true;
        seenBeforeRoot = true;
    }
    return false;
}

// One side must have a bare king, and the other at most one minor piece or two knights.
bool boardDrawnByInsufficientMaterial(const Board* board) {
    const Bitboard minors = board->pieces[KNIGHT] | board->pieces[BISHOP];
    return !(board->pieces[PAWN] | board->pieces[ROOK] | board->pieces[QUEEN])
        && (onlyOne(board->colours[WHITE]) || onlyOne(board->colours[BLACK]))
        && (popcount(minors) <= 1 || (!board->pieces[BISHOP] && popcount(board->pieces[KNIGHT]) <= 2));
}
