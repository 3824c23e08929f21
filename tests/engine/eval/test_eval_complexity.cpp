// Complexity correction and endgame scale factor.
#include <gtest/gtest.h>

#include "eval/classical/terms.h"
#include "eval_fixture.h"

// Checks two adjustments to the endgame half of the score: an added correction and a scale factor.
// Each test is a table of positions with a chosen endgame value, which is passed in directly, so
// the result depends on the position and that number and not on the rest of the evaluation. The
// correction needs an EvalInfo already filled by the piece terms, while the scale factor works
// from the board and the score alone.
TEST(EvalComplexity, MovesTheEndgameHalfButNeverPastZero) {
    struct Case {
        const char* fen;
        // The correction takes the sign of the endgame value, and a reduction stops at zero. For
        // bare kings the raw amount is -81: an endgame value of 10 loses only 10, while 100 loses
        // the full 81. A raw 65 strengthens either side, so -10 gets -65, and a value of 0 gets
        // nothing.
        int endgame, correction;
    } cases[] = {
        // Bare kings: pawns-only endgame, 76 - 157 = -81.
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 10, -10},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 100, -81},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", -100, 81},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, 0},
        // Eight pawns on both wings, pawns only: 64 + 82 + 76 - 157 = 65.
        {"4k3/pppp4/8/8/8/8/4PPPP/4K3 w - - 0 1", 10, 65},
        {"4k3/pppp4/8/8/8/8/4PPPP/4K3 w - - 0 1", -10, -65},
        // The start: 128 + 82 - 157 = 53.
        {StartPosition, 1, 53},
        // One wing, one rook: 8 - 157 = -149.
        {"4k3/8/8/8/8/8/P7/R3K3 w - - 0 1", 500, -149},
    };
    for (const Case& c : cases) {
        Board board = boardFrom(c.fen);
        EvalInfo ei = evalInfoAfterPieces(board);
        // The midgame half of 37 must have no effect: the expected correction has a midgame half
        // of 0 in every case.
        PackedScore correction = evaluateComplexity(&ei, &board, S(37, c.endgame));
        EXPECT_EQ(halves(correction), halves(S(0, c.correction))) << c.fen << " eg " << c.endgame;
    }
}

TEST(EvalComplexity, ScaleFactors) {
    struct Case {
        const char* fen;
        // The factor is in units of 1/128, so 64 halves the endgame value and 128 leaves it alone.
        // The sign of the endgame value picks the stronger side, which is why the same knight
        // against pawn position gives 0 at 50 but 128 at -50.
        int endgame, factor;
        const char* what;
    } cases[] = {
        {"4k3/8/8/8/8/8/3P4/2B1Kb2 w - - 0 1", 50, 64, "opposite bishops"},
        {"4k3/8/8/8/8/8/3P4/2B1Kb2 w - - 0 1", -50, 64, "opposite bishops, Black ahead"},
        {"4k1n1/8/8/8/8/8/3P4/1NB1Kb2 w - - 0 1", 50, 106, "opposite bishops and a knight each"},
        {"4k1r1/8/8/8/8/8/3P4/R1B1Kb2 w - - 0 1", 50, 96, "opposite bishops and a rook each"},
        {"4k1r1/8/8/8/8/8/3P4/R1B1Kbn1 w - - 0 1", 50, 128, "opposite bishops, rooks, a lone knight"},
        {"4k1q1/8/8/8/8/8/3P4/2B1Kb2 w - - 0 1", 50, 128, "a queen spoils the opposite bishops"},
        {"4k3/8/8/8/8/8/8/2B1Kb2 w - - 0 1", 50, 64, "bishops without pawns: opposite bishops come first"},
        {"4k3/4p3/8/8/8/8/8/1N2K3 w - - 0 1", 50, 0, "bare knight ahead"},
        {"4k3/4p3/8/8/8/8/8/1N2K3 w - - 0 1", 0, 0, "an endgame value of 0 counts White as strong"},
        {"4k3/4p3/8/8/8/8/8/1N2K3 w - - 0 1", -50, 128, "the pawn side ahead"},
        {"4k3/8/8/8/8/8/8/Q3K1rb w - - 0 1", 100, 88, "queen against rook and bishop"},
        {"4k1rr/8/8/8/8/8/P7/Q3K3 w - - 0 1", 100, 88, "queen and pawn against two rooks"},
        {"4k2r/8/8/8/8/8/8/Q3K3 w - - 0 1", 100, 128, "queen against one rook"},
        {"4k2r/pp6/8/8/8/8/PPPPP3/R3K3 w - - 0 1", 100, 144, "three pawns up with a rook each"},
        {"4k2r/pp6/8/8/8/8/PPPPP3/R3K2R w - - 0 1", 100, 128, "a second rook"},
        {"4k2r/ppp5/8/8/8/8/PPPPP3/R3K3 w - - 0 1", 100, 128, "only two pawns up"},
    };
    for (const Case& c : cases) {
        Board board = boardFrom(c.fen);
        EXPECT_EQ(evaluateScaleFactor(&board, S(0, c.endgame)), c.factor) << c.fen << ": " << c.what;
    }
}
