/*
 * Finds attackers by looking outward from the target square and intersecting the result with the
 * pieces that move that way. The same file decides draws from the half-move counter, the stored
 * hashes and the piece sets. None of these functions changes the board.
 */
#include "board/board.h"

#include "bitboards/attacks.h"
#include "bitboards/bits.h"

bool squareIsAttacked(const Board* board, int colour, int sq) {
    Bitboard enemy = board->colours[!colour];
    Bitboard occupied = board->colours[WHITE] | board->colours[BLACK];
    Bitboard bishops = enemy & (board->pieces[BISHOP] | board->pieces[QUEEN]);
    Bitboard rooks = enemy & (board->pieces[ROOK] | board->pieces[QUEEN]);
    // Here colour is the side under attack. A pawn of that side on sq would hit just the squares
    // from which an enemy pawn hits sq, so the table is read in reverse.
    return (board->pieces[PAWN] & PawnAttacks[colour][sq] & enemy) ||
           (board->pieces[KNIGHT] & KnightAttacks[sq] & enemy) ||
           (bishops && (bishops & bishopAttacks(sq, occupied))) || (rooks && (rooks & rookAttacks(sq, occupied))) ||
           (board->pieces[KING] & KingAttacks[sq] & enemy);
}

// Returns attackers of both sides. The caller chooses occupied, so sliders can be seen through
// pieces left out of it, but those pieces still count as attackers themselves.
Bitboard allAttackersToSquare(const Board* board, Bitboard occupied, int sq) {
    return (board->pieces[KNIGHT] & KnightAttacks[sq]) | (board->pieces[KING] & KingAttacks[sq]) |
           (board->pieces[PAWN] &
            ((board->colours[BLACK] & PawnAttacks[WHITE][sq]) | (board->colours[WHITE] & PawnAttacks[BLACK][sq]))) |
           ((board->pieces[BISHOP] | board->pieces[QUEEN]) & bishopAttacks(sq, occupied)) |
           ((board->pieces[ROOK] | board->pieces[QUEEN]) & rookAttacks(sq, occupied));
}

Bitboard attackersToKingSquare(const Board* board) {
    int king = getlsb(board->colours[board->turn] & board->pieces[KING]);
    Bitboard occupied = board->colours[WHITE] | board->colours[BLACK];
    return allAttackersToSquare(board, occupied, king) & board->colours[!board->turn];
}

Bitboard discoveredAttacks(const Board* board, int sq, int colour) {
    Bitboard enemy = board->colours[!colour];
    Bitboard occupied = board->colours[WHITE] | board->colours[BLACK];
    Bitboard rAttacks = rookAttacks(sq, occupied);
    Bitboard bAttacks = bishopAttacks(sq, occupied);
    // Only sliders that do not attack sq yet are candidates. The second lookup drops the first
    // blocker on each line: with sq 3, a blocker on 35 and a rook on 59, the rook now appears.
    // Queens are not considered.
    Bitboard rooks = enemy & board->pieces[ROOK] & ~rAttacks;
    Bitboard bishops = enemy & board->pieces[BISHOP] & ~bAttacks;
    return (rooks & rookAttacks(sq, occupied & ~rAttacks)) | (bishops & bishopAttacks(sq, occupied & ~bAttacks));
}

bool boardIsDrawn(const Board* board, int height) {
    return boardDrawnByFiftyMoveRule(board) || boardDrawnByRepetition(board, height) ||
           boardDrawnByInsufficientMaterial(board);
}

bool boardDrawnByFiftyMoveRule(const Board* board) { return board->halfMoveCounter > 99; }

// One repetition inside the search line draws; one reaching back past the
// root needs two earlier occurrences.
bool boardDrawnByRepetition(const Board* board, int height) {
    const int n = board->historyCount, r = board->halfMoveCounter;
    bool seenBeforeRoot = false;
    // Steps of two keep the same side to move, and the counter stops the scan at the last capture
    // or pawn move.
    for (int i = n - 2; i >= 0 && i >= n - r; i -= 2) {
        if (board->history[i] != board->hash) continue;
        // With n = 20 and height = 4, a match at 18 draws at once, while one at 16, the root
        // itself, needs another.
        if (i > n - height || seenBeforeRoot) return true;
        seenBeforeRoot = true;
    }
    return false;
}

bool boardDrawnByInsufficientMaterial(const Board* board) {
    const Bitboard minors = board->pieces[KNIGHT] | board->pieces[BISHOP];
    return !(board->pieces[PAWN] | board->pieces[ROOK] | board->pieces[QUEEN]) &&
           (onlyOne(board->colours[WHITE]) || onlyOne(board->colours[BLACK])) &&
           (popcount(minors) <= 1 || (!board->pieces[BISHOP] && popcount(board->pieces[KNIGHT]) <= 2));
}
