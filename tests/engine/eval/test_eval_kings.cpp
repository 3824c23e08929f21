// King safety: defenders, when the danger is counted, and its penalty.
#include <gtest/gtest.h>

#include "eval/classical/terms.h"
#include "eval_fixture.h"

TEST(EvalKings, DangerPenaltyIsQuadraticInMidgameAndTruncates) {
    struct Case {
        PackedScore danger, penalty;
    } cases[] = {
        {S(100, 40), S(-13, -2)},  // 10000 / 720 = 13.9, 40 / 20 = 2
        {S(-50, 30), S(0, -1)},    // a negative half costs nothing
        {S(0, -5), S(0, 0)},
        {S(270, 250), S(-101, -12)},
    };
    for (const Case& c : cases) EXPECT_EQ(halves(kingDangerPenalty(c.danger)), halves(c.penalty));
}

TEST(EvalKings, PositionsThatIsolateTheTerm) {
    struct Case {
        const char* fen;
        int colour;
        PackedScore expected;
        const char* what;
    } cases[] = {
        {"k7/8/8/8/7n/8/5PPP/6K1 w - - 0 1", WHITE, S(11, 8),
         "one attacker and no enemy queen: only the three defenders count"},
        // Queen d1 hits f1, g1, f3 (3 of 9 squares: count 3), weak squares f1 and g1,
        // a safe queen check on e1, shelter safety S(2, 3): danger S(270, 250).
        {"k7/8/8/8/8/8/5PPP/3q2K1 w - - 0 1", WHITE, S(-90, -4), "a lone queen is enough"},
        {"k7/8/8/8/8/8/5PPP/3q2K1 w - - 0 1", BLACK, S(-37, -3), "no defenders, no attackers"},
    };
    for (const Case& c : cases) {
        Board board = boardFrom(c.fen);
        EvalInfo ei = evalInfoAfterPieces(board);
        EXPECT_EQ(halves(evaluateKings(&ei, &board, c.colour)), halves(c.expected)) << c.what;
    }
}

TEST(EvalKings, AttackCountIsScaledByTheSizeOfTheKingArea) {
    // A white king on the eighth rank has a king area of six squares, so four
    // hits count 9 * 4 / 6 = 6 units (on nine squares they would count 4).
    Board board = boardFrom("4K3/8/8/8/8/8/8/4k3 w - - 0 1");
    EvalInfo ei = evalInfoAfterPieces(board);
    ASSERT_EQ(popcount(ei.kingZone[WHITE]), 6);
    ei.zoneAttackers[WHITE] = 2;
    ei.zoneHits[WHITE] = 4;
    ei.zoneAttackWeight[WHITE] = S(400, 400);  // keeps both danger halves positive

    Bitboard weak = ei.attacksAll[BLACK] & ~ei.attacksTwice[WHITE] &
                    (ei.attacksByType[WHITE][KING] | ei.attacksByType[WHITE][QUEEN] | ~ei.attacksAll[WHITE]);
    PackedScore danger = S(400, 400) + SafetyAttackValue * 6 + SafetyWeakSquares * popcount(weak & ei.kingZone[WHITE]) +
                         SafetyNoEnemyQueens + ei.shelterSafety[WHITE] + SafetyAdjustment;
    EXPECT_EQ(halves(evaluateKings(&ei, &board, WHITE)), halves(KingDefenders[0] + kingDangerPenalty(danger)));

    ei.zoneHits[WHITE] = 5;  // 7.5 units, truncated to 7
    danger += SafetyAttackValue;
    EXPECT_EQ(halves(evaluateKings(&ei, &board, WHITE)), halves(KingDefenders[0] + kingDangerPenalty(danger)));
}
