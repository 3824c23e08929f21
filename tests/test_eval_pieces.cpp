// Knight, bishop, rook and queen terms on positions that isolate them, and
// the attack maps and king-area counters they leave behind.
#include <gtest/gtest.h>

#include "eval_fixture.h"

TEST(EvalPieces, ScoresPerPiece) {
    using Term = PackedScore (*)(EvalInfo*, const Board*, int);
    struct Case {
        const char* fen;
        Term term;
        PackedScore expected;
        const char* what;
    } cases[] = {
        {"4k3/8/8/4N3/3P4/8/8/4K3 w - - 0 1", evaluateKnights, S(83, 17), "defended outpost, full mobility"},
        {"4k3/5p2/8/4N3/3P4/8/8/4K3 w - - 0 1", evaluateKnights, S(30, 37),
         "f7 could attack e5: no outpost; g6 is outside the mobility area"},
        {"4k3/8/8/4p3/4N3/8/8/4K3 w - - 0 1", evaluateKnights, S(58, 13),
         "undefended outpost behind an enemy pawn"},
        {"N6k/8/8/8/8/8/8/7K w - - 0 1", evaluateKnights, S(-69, -56), "a8 knight in Siberia, distance 7"},
        {"4k3/p7/8/N7/8/8/8/4K3 w - - 0 1", evaluateKnights, S(4, -15),
         "a-file outpost needs only the b-file clear; distance 4"},
        {"4k3/1p6/8/N7/8/8/8/4K3 w - - 0 1", evaluateKnights, S(-17, -3), "b7 spoils the a5 outpost"},
        {"4k3/8/4p3/4B3/3P4/8/8/4K3 w - - 0 1", evaluateBishops, S(80, 69),
         "defended bishop outpost behind an enemy pawn"},
        {"4k3/8/8/8/8/8/1B6/4KB2 w - - 0 1", evaluateBishops, S(94, 195), "pair, long diagonal, mobility"},
        {"7k/8/8/3p4/3P4/4B3/8/2B4K w - - 0 1", evaluateBishops, S(22, 44),
         "same-coloured bishops: no pair, one rammed pawn each, x-ray through each other"},
        {"3k4/R7/8/8/8/8/8/4K3 w - - 0 1", evaluateRooks, S(130, 65), "open file and seventh rank"},
        {"8/R7/3k4/8/8/8/8/4K3 w - - 0 1", evaluateRooks, S(131, 23), "enemy king on the sixth: no seventh"},
        {"3k4/3p4/8/8/8/8/3R4/3RK3 w - - 0 1", evaluateRooks, S(66, 133), "doubled on a half-open file"},
        {"3r3k/8/8/8/3N4/8/8/3QK3 w - - 0 1", evaluateQueens, S(1, 44), "relative pin through the knight"},
        {"3r3k/8/3p4/8/3N4/8/8/3QK3 w - - 0 1", evaluateQueens, S(23, 57), "two pieces in between: no pin"},
    };
    for (const Case& c : cases) {
        Board board = boardFrom(c.fen);
        EvalInfo ei = evalInfoAfterPawns(board);
        EXPECT_EQ(halves(c.term(&ei, &board, WHITE)), halves(c.expected)) << c.fen << ": " << c.what;
    }
}

TEST(EvalPieces, BlackPiecesMirrorWhite) {
    // The same cases with colours flipped must give the same values for Black.
    const char* fens[] = {
        "4k3/8/8/4N3/3P4/8/8/4K3 w - - 0 1", "4k3/8/8/4p3/4N3/8/8/4K3 w - - 0 1",
        "4k3/8/8/8/8/8/1B6/4KB2 w - - 0 1",  "3k4/R7/8/8/8/8/8/4K3 w - - 0 1",
        "3r3k/8/8/8/3N4/8/8/3QK3 w - - 0 1",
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
    EXPECT_TRUE(testBit(ei.attacksTwice[WHITE], 35));   // d5
    EXPECT_TRUE(testBit(ei.attacksTwice[WHITE], 51));   // d7, the pawn
    EXPECT_FALSE(testBit(ei.attacksTwice[WHITE], 16));  // a3, by neither rook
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
