/*
 * Scores how firmly a colour holds squares, and how the pawn structure changes the worth of
 * knights and rooks. evaluateSpace reads the attack maps of both colours, so it must run after all
 * piece evaluators; evaluateClosedness needs only the rammed pawns from initEvalInfo and the
 * board.
 */
#include "eval/classical/terms.h"

const PackedScore SpaceRestrictPiece = S(-4, -1);
const PackedScore SpaceRestrictEmpty = S(-4, -2);
const PackedScore SpaceCenterControl = S(3, 0);

const PackedScore ClosednessKnightAdjustment[9] = {
    S(-7, 10), S(-7, 29), S(-9, 37), S(-5, 37), S(-3, 44), S(-1, 36), S(1, 33), S(-10, 51), S(-7, 30),
};
const PackedScore ClosednessRookAdjustment[9] = {
    S(42, 43), S(-6, 80), S(3, 59), S(-5, 47), S(-7, 41), S(-3, 23), S(-6, 11), S(-17, 11), S(-34, -12),
};

constexpr Bitboard CenterBox = 0x00003C3C3C3C0000ull;  // files c to f, ranks 3 to 6

PackedScore evaluateSpace(EvalInfo* ei, const Board* board, int colour) {
    const int US = colour, THEM = !colour;
    const Bitboard occupied = occupiedSquares(board);

    // Squares the enemy attacks at least twice while we attack them exactly once, and not with a
    // pawn.
    Bitboard uncontrolled = ei->attacksTwice[THEM] & ei->attacksAll[US] & ~ei->attacksTwice[US] &
                            ~ei->attacksByType[US][PAWN];

    PackedScore eval = SpaceRestrictPiece * popcount(uncontrolled & occupied) +
                       SpaceRestrictEmpty * popcount(uncontrolled & ~occupied);

    // The centre matters only while plenty of pieces remain.
    int material = popcount(board->pieces[KNIGHT] | board->pieces[BISHOP]) +
                   2 * popcount(board->pieces[ROOK] | board->pieces[QUEEN]);
    // A full set gives 8 + 2 * 6 = 20. Without queens and one pair of rooks it is 12, and the
    // centre term drops out.
    if (material > 12) {
        Bitboard held = (board->colours[US] | ei->attacksAll[US]) & ~ei->attacksAll[THEM];
        eval += SpaceCenterControl * popcount(held & CenterBox);
    }
    return eval;
}

PackedScore evaluateClosedness(EvalInfo* ei, const Board* board) {
    const Bitboard pawns = board->pieces[PAWN];
    int closedness = popcount(pawns) + 3 * popcount(ei->rammed[WHITE]) - 4 * openFileCount(pawns);
    // Clamped to 0 to 8, as -3 / 3 would already index before the table. The starting pawns give
    // 16, hence index 5.
    int index = closedness < -2 ? 0 : closedness > 26 ? 8 : closedness / 3;

    int knights = popcount(piecesOf(board, WHITE, KNIGHT)) - popcount(piecesOf(board, BLACK, KNIGHT));
    int rooks = popcount(piecesOf(board, WHITE, ROOK)) - popcount(piecesOf(board, BLACK, ROOK));
    return ClosednessKnightAdjustment[index] * knights + ClosednessRookAdjustment[index] * rooks;
}
