// Knight, bishop, rook and queen terms on positions that isolate them, and
// the attack maps and king-area counters they leave behind.
#include <gtest/gtest.h>

#include "eval_fixture.h"

// Each pair differs in one feature of one piece; the term must prefer the
// better side in the half (or halves) where the feature counts.
TEST(EvalPieces, EachFeatureMovesItsTermTheRightWay) {
    using Term = PackedScore (*)(EvalInfo*, const Board*, int);
    enum Half { MIDGAME = 1, ENDGAME = 2, BOTH = 3 };
    struct Case {
        const char* better;
        const char* worse;
        Term term;
        int half;
        const char* what;
    } cases[] = {
        {"4k3/8/8/4N3/3P4/8/8/4K3 w - - 0 1", "4k3/5p2/8/4N3/3P4/8/8/4K3 w - - 0 1", evaluateKnights, MIDGAME,
         "a pawn that can attack e5 takes away the outpost"},
        {"4k3/8/8/4N3/3P4/8/8/4K3 w - - 0 1", "4k3/8/8/4N3/8/8/8/4K3 w - - 0 1", evaluateKnights, MIDGAME,
         "a defended outpost is worth more than an undefended one"},
        {"7k/8/8/8/3N4/8/8/7K w - - 0 1", "N6k/8/8/8/8/8/8/7K w - - 0 1", evaluateKnights, BOTH,
         "a knight far from both kings, in the corner, is worth less"},
        {"4k3/p7/8/N7/8/8/8/4K3 w - - 0 1", "4k3/1p6/8/N7/8/8/8/4K3 w - - 0 1", evaluateKnights, MIDGAME,
         "an a-file outpost needs only the b-file free of enemy pawns"},
        {"4k3/8/4p3/4B3/3P4/8/8/4K3 w - - 0 1", "4k3/5p2/4p3/4B3/3P4/8/8/4K3 w - - 0 1", evaluateBishops, MIDGAME,
         "a bishop outpost is lost to a pawn that can come to attack it"},
        {"3k4/R7/8/8/8/8/8/4K3 w - - 0 1", "8/R7/3k4/8/8/8/8/4K3 w - - 0 1", evaluateRooks, ENDGAME,
         "the seventh rank counts while the enemy king stays on the eighth"},
        {"3k4/3p4/8/8/8/8/8/3RK3 w - - 0 1", "3k4/3p4/8/8/8/8/3P4/3RK3 w - - 0 1", evaluateRooks, MIDGAME,
         "a half-open file beats a file closed by the rook's own pawn"},
        {"3k4/8/8/8/8/8/8/R3K3 w - - 0 1", "3k4/8/8/8/8/8/P7/R3K3 w - - 0 1", evaluateRooks, BOTH,
         "an open file beats a closed one"},
        {"3r3k/8/3p4/8/3N4/8/8/3QK3 w - - 0 1", "3r3k/8/8/8/3N4/8/8/3QK3 w - - 0 1", evaluateQueens, BOTH,
         "a knight pinned against the queen by a rook costs the queen; two blockers do not pin"},
    };
    for (const Case& c : cases) {
        Board better = boardFrom(c.better), worse = boardFrom(c.worse);
        EvalInfo betterEi = evalInfoAfterPawns(better), worseEi = evalInfoAfterPawns(worse);
        const auto [betterMg, betterEg] = halves(c.term(&betterEi, &better, WHITE));
        const auto [worseMg, worseEg] = halves(c.term(&worseEi, &worse, WHITE));
        if (c.half & MIDGAME) {
            EXPECT_GT(betterMg, worseMg) << c.what;
        }
        if (c.half & ENDGAME) {
            EXPECT_GT(betterEg, worseEg) << c.what;
        }
    }
}

TEST(EvalPieces, BlackPiecesMirrorWhite) {
    // The same cases with colours flipped must give the same values for Black.
    const char* fens[] = {
        "4k3/8/8/4N3/3P4/8/8/4K3 w - - 0 1", "4k3/8/8/4p3/4N3/8/8/4K3 w - - 0 1", "4k3/8/8/8/8/8/1B6/4KB2 w - - 0 1",
        "3k4/R7/8/8/8/8/8/4K3 w - - 0 1",    "3r3k/8/8/8/3N4/8/8/3QK3 w - - 0 1",
    };
    for (const char* fen : fens) {
        Board board = boardFrom(fen), flipped = boardFrom(flipFen(fen));
        EvalInfo ei = evalInfoAfterPawns(board), flippedEi = evalInfoAfterPawns(flipped);
        for (auto term : {evaluateKnights, evaluateBishops, evaluateRooks, evaluateQueens})
            EXPECT_EQ(term(&ei, &board, WHITE), term(&flippedEi, &flipped, BLACK)) << fen;
    }
}

TEST(EvalPieces, AttackMapsAndKingAreaCounters) {
    // Doubled rooks see through each other: d5 is attacked twice.
    Board rooks = boardFrom("3k4/3p4/8/8/8/8/3R4/3RK3 w - - 0 1");
    EvalInfo ei = evalInfoAfterPawns(rooks);
    evaluateRooks(&ei, &rooks, WHITE);
    EXPECT_TRUE(testBit(ei.attacksTwice[WHITE], 35));         // d5
    EXPECT_TRUE(testBit(ei.attacksTwice[WHITE], 51));         // d7, the pawn
    EXPECT_FALSE(testBit(ei.attacksTwice[WHITE], 16));        // a3, by neither rook
    EXPECT_TRUE(testBit(ei.attacksByType[WHITE][ROOK], 11));  // d2 by the d1 rook
    // Both rooks reach d6 and d7 in the black king's area.
    EXPECT_EQ(ei.zoneAttackers[BLACK], 2);
    EXPECT_EQ(ei.zoneAttackWeight[BLACK], 2 * SafetyRookWeight);

    // A knight hitting g2 and f3; g3, covered by two pawns, does not count.
    Board knight = boardFrom("k7/8/8/8/7n/8/5PPP/6K1 w - - 0 1");
    EvalInfo kei = evalInfoAfterPawns(knight);
    evaluateKnights(&kei, &knight, BLACK);
    EXPECT_EQ(kei.zoneAttackers[WHITE], 1);
    EXPECT_EQ(kei.zoneHits[WHITE], 2);
    EXPECT_EQ(kei.zoneAttackWeight[WHITE], SafetyKnightWeight);
}
