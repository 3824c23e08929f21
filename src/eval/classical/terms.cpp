/*
 * Prepares the data the evaluation terms build on. initEvalInfo resets the scratch record for each
 * evaluation and seeds it with pawn and king attacks, to which the piece terms add theirs.
 * initEval fills the global PSQT table and must run before anything reads that table.
 */
#include "eval/classical/terms.h"

#include "bitboards/attacks.h"
#include "bitboards/masks.h"
#include "core/types.h"

void initEvalInfo(EvalInfo* ei, const Board* board, const PawnKingEntry* pawnKingHit) {
    const Bitboard occupied = occupiedSquares(board);
    *ei = EvalInfo{};

    for (int c = WHITE; c <= BLACK; c++) {
        Bitboard myPawns = piecesOf(board, c, PAWN);
        Bitboard enemyPawns = piecesOf(board, !c, PAWN);
        Bitboard ahead = c == WHITE ? occupied >> 8 : occupied << 8;
        Bitboard enemyAhead = c == WHITE ? enemyPawns >> 8 : enemyPawns << 8;

        ei->attacksByType[c][PAWN] = pawnAttackSpan(myPawns, ~0ull, c);
        ei->pawnAttacksTwice[c] = pawnAttackDouble(myPawns, ~0ull, c);
        // A white pawn on e4 is rammed when a black pawn stands on e5: bit 36 shifted down by 8
        // meets bit 28.
        ei->rammed[c] = myPawns & enemyAhead;
        ei->pawnsBlocked[c] = myPawns & ahead;
        ei->kingSq[c] = kingSquare(board, c);
        ei->kingZone[c] = kingAreaMasks(c, ei->kingSq[c]);
        ei->attacksByType[c][KING] = kingAttacks(ei->kingSq[c]);
        ei->attacksAll[c] = ei->attacksByType[c][KING] | ei->attacksByType[c][PAWN];
        // Only squares attacked by both king and pawns start here; those hit by two pawns are kept
        // in pawnAttacksTwice.
        ei->attacksTwice[c] = ei->attacksByType[c][KING] & ei->attacksByType[c][PAWN];

        Bitboard queens = piecesOf(board, c, QUEEN);
        ei->xrayDiagonal[c] = occupied & ~(piecesOf(board, c, BISHOP) | queens);
        ei->xrayStraight[c] = occupied & ~(piecesOf(board, c, ROOK) | queens);
    }

    // These need the other colour's pawn attacks.
    for (int c = WHITE; c <= BLACK; c++) {
        ei->mobilityZone[c] = ~(ei->pawnsBlocked[c] | bit(ei->kingSq[c]) | ei->attacksByType[!c][PAWN]);
        // Pawn hits open the count and addAttacks adds the piece hits later; pawns do not raise
        // zoneAttackers.
        ei->zoneHits[c] = popcount(ei->kingZone[c] & ei->attacksByType[!c][PAWN]);
    }

    ei->pawnKingHit = pawnKingHit;
}

// Piece values, and the table of piece values plus piece-square values.
const PackedScore PawnValue = S(82, 144);
const PackedScore KnightValue = S(426, 475);
const PackedScore BishopValue = S(441, 510);
const PackedScore RookValue = S(627, 803);
const PackedScore QueenValue = S(1292, 1623);
const PackedScore KingValue = S(0, 0);

void initEval() {
    // Both arrays must follow the numbering of the piece types, as type indexes them.
    const PackedScore values[6] = {PawnValue, KnightValue, BishopValue, RookValue, QueenValue, KingValue};
    const PackedScore* tables[6] = {PawnPSQT, KnightPSQT, BishopPSQT, RookPSQT, QueenPSQT, KingPSQT};
    for (int type = PAWN; type <= KING; type++)
        for (int sq = 0; sq < 64; sq++) {
            PSQT[makePiece(type, WHITE)][sq] = values[type] + tables[type][sq];
            // Black's entries are negated, so summing over the board gives White minus Black. sq ^
            // 56 mirrors the rank: a knight on g8 (62) uses the entry of g1 (6).
            PSQT[makePiece(type, BLACK)][sq] = -(values[type] + tables[type][sq ^ 56]);
        }
}
