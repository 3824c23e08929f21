/*
 * Fills PSQT with one signed score per piece and square, base value plus placement, so that adding
 * up the entries of a board's pieces gives White minus Black.
 */
#include "eval/psqt.h"

#include "core/types.h"

const PackedScore PawnValue = S(82, 144);
const PackedScore KnightValue = S(426, 475);
const PackedScore BishopValue = S(441, 510);
const PackedScore RookValue = S(627, 803);
const PackedScore QueenValue = S(1292, 1623);
const PackedScore KingValue = S(0, 0);

void initEval() {
    const PackedScore values[6] = {PawnValue, KnightValue, BishopValue, RookValue, QueenValue, KingValue};
    const PackedScore* tables[6] = {PawnPSQT, KnightPSQT, BishopPSQT, RookPSQT, QueenPSQT, KingPSQT};
    for (int type = PAWN; type <= KING; type++)
        for (int sq = 0; sq < 64; sq++) {
            PSQT[makePiece(type, WHITE)][sq] = values[type] + tables[type][sq];
            // Flipping the rank lets both colours share one table: a black piece on square 48
            // reads entry 8.
            PSQT[makePiece(type, BLACK)][sq] = -(values[type] + tables[type][sq ^ 56]);
        }
}
