/*
 * Finds attackers by looking outwards from the target: a piece attacks a square if the same kind
 * of piece standing there would attack it back. Pawns move one way, so their lookup uses the
 * colour opposite to the attacker's.
 */
#include "board/attackers.h"

#include "bitboards/attacks.h"

// colour is the defending side; the attackers sought are its opponents.
bool squareIsAttacked(const Board* board, int colour, int sq) {
    Bitboard enemy = board->colours[!colour];
    Bitboard occupied = board->colours[WHITE] | board->colours[BLACK];
    Bitboard bishops = enemy & (board->pieces[BISHOP] | board->pieces[QUEEN]);
    Bitboard rooks = enemy & (board->pieces[ROOK] | board->pieces[QUEEN]);
    return (board->pieces[PAWN] & PawnAttacks[colour][sq] & enemy)
        || (board->pieces[KNIGHT] & KnightAttacks[sq] & enemy)
        || (bishops && (bishops & bishopAttacks(sq, occupied)))
        || (rooks && (rooks & rookAttacks(sq, occupied)))
        || (board->pieces[KING] & KingAttacks[sq] & enemy);
}

// occupied may differ from the board, so a caller can lift pieces and uncover sliders behind them.
// It does not filter the result: a lifted piece can still appear in it.
Bitboard allAttackersToSquare(const Board* board, Bitboard occupied, int sq) {
    return (board->pieces[KNIGHT] & KnightAttacks[sq])
         | (board->pieces[KING] & KingAttacks[sq])
         | (board->pieces[PAWN] & ((board->colours[BLACK] & PawnAttacks[WHITE][sq])
                                 | (board->colours[WHITE] & PawnAttacks[BLACK][sq])))
         | ((board->pieces[BISHOP] | board->pieces[QUEEN]) & bishopAttacks(sq, occupied))
         | ((board->pieces[ROOK] | board->pieces[QUEEN]) & rookAttacks(sq, occupied));
}

Bitboard attackersToKingSquare(const Board* board) {
    // The side to move must have a king, since getlsb needs a non-empty set.
    int king = getlsb(board->colours[board->turn] & board->pieces[KING]);
    Bitboard occupied = board->colours[WHITE] | board->colours[BLACK];
    return allAttackersToSquare(board, occupied, king) & board->colours[!board->turn];
}

Bitboard discoveredAttacks(const Board* board, int sq, int colour) {
    Bitboard enemy = board->colours[!colour];
    Bitboard occupied = board->colours[WHITE] | board->colours[BLACK];
    Bitboard rAttacks = rookAttacks(sq, occupied);
    Bitboard bAttacks = bishopAttacks(sq, occupied);
    Bitboard rooks = enemy & board->pieces[ROOK] & ~rAttacks;
    Bitboard bishops = enemy & board->pieces[BISHOP] & ~bAttacks;
    // Removing the first blockers lets the rays run on to the next piece: from e1, past a blocker
    // on e4, to an enemy rook on e8.
    return (rooks & rookAttacks(sq, occupied & ~rAttacks)) | (bishops & bishopAttacks(sq, occupied & ~bAttacks));
}
