/*
 * Prepares the scratch record before any term runs. It clears everything, then derives each
 * colour's pawn and king attacks, blocked pawns and slider occupancy, and in a second pass the
 * fields that depend on the opponent's pawn attacks. The piece terms later add to these maps and
 * counters, so this must run once for each evaluation.
 */
#include "eval/evalinfo.h"

#include "bitboards/attacks.h"
#include "bitboards/masks.h"

void initEvalInfo(EvalInfo* ei, const Board* board, const PawnKingEntry* pawnKingHit) {
    const Bitboard occupied = occupiedSquares(board);
    *ei = EvalInfo{};

    for (int c = WHITE; c <= BLACK; c++) {
        Bitboard myPawns = piecesOf(board, c, PAWN);
        Bitboard enemyPawns = piecesOf(board, !c, PAWN);
        // Shifting the board towards the pawn puts the square in front onto the pawn's own: a
        // piece on e4 (28) moves to e3 (20) and marks a white pawn there as blocked.
        Bitboard ahead = c == WHITE ? occupied >> 8 : occupied << 8;
        Bitboard enemyAhead = c == WHITE ? enemyPawns >> 8 : enemyPawns << 8;

        ei->attacksByType[c][PAWN] = pawnAttackSpan(myPawns, ~0ull, c);
        ei->pawnAttacksTwice[c] = pawnAttackDouble(myPawns, ~0ull, c);
        ei->rammed[c] = myPawns & enemyAhead;
        ei->pawnsBlocked[c] = myPawns & ahead;
        ei->kingSq[c] = kingSquare(board, c);
        ei->kingZone[c] = kingAreaMasks(c, ei->kingSq[c]);
        ei->attacksByType[c][KING] = kingAttacks(ei->kingSq[c]);
        ei->attacksAll[c] = ei->attacksByType[c][KING] | ei->attacksByType[c][PAWN];
        // Covers squares hit by both king and pawns; squares hit by two pawns are kept apart in
        // pawnAttacksTwice.
        ei->attacksTwice[c] = ei->attacksByType[c][KING] & ei->attacksByType[c][PAWN];

        Bitboard queens = piecesOf(board, c, QUEEN);
        // Own bishops and queens are left out of the blockers, so a diagonal attack computed with
        // this set passes through them to the squares behind.
        ei->xrayDiagonal[c] = occupied & ~(piecesOf(board, c, BISHOP) | queens);
        ei->xrayStraight[c] = occupied & ~(piecesOf(board, c, ROOK) | queens);
    }

    // These need the other colour's pawn attacks.
    for (int c = WHITE; c <= BLACK; c++) {
        ei->mobilityZone[c] = ~(ei->pawnsBlocked[c] | bit(ei->kingSq[c]) | ei->attacksByType[!c][PAWN]);
        // The hits on a king's zone start with the squares enemy pawns attack; the attacker count
        // and weight start at zero.
        ei->zoneHits[c] = popcount(ei->kingZone[c] & ei->attacksByType[!c][PAWN]);
    }

    ei->pawnKingHit = pawnKingHit;
}
