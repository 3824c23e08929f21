// Static exchange evaluation against hand-checked exchanges, and the best
// case value of one move.
#include <gtest/gtest.h>

#include "movegen/movegen.h"
#include "search/movepicker.h"
#include "test_support.h"

namespace {

// One question put to the evaluation: does playing move in fen win at least threshold? The answer
// is 1 for yes and 0 for no, so pinning down an exact exchange value takes two rows, one at the
// value and one a point above it.
struct Exchange {
    const char* fen;
    const char* move;
    int threshold;
    int expected;
    const char* why;
};

// The rows rest on pawn 100, knight and bishop 450, rook 675 and queen 1300, so a change to those
// values shifts the thresholds derived from them. Rook takes pawn with a second rook behind runs
// +100 - 675 + 675 = 100: 100 passes and 101 fails. Queening adds 1300 - 100 = 1200, so a pawn
// that takes a rook and queens gains 675 + 1200 = 1875, or 1875 - 1300 = 575 once the new queen is
// recaptured.
const Exchange Exchanges[] = {
    {"4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1", "e4d5", 0, 1, "pawn takes a free queen"},
    {"4k3/8/2p5/3p4/8/8/3Q4/4K3 w - - 0 1", "d2d5", 0, 0, "queen takes a pawn defended by a pawn"},
    {"4k3/8/2p5/3p4/8/8/3Q4/4K3 w - - 0 1", "d2d5", -1200, 1, "losing the queen for two pawns is allowed"},
    {"4k3/8/2p5/3p4/8/8/3Q4/4K3 w - - 0 1", "d2d5", -1199, 0, "one point short"},
    {"4k3/8/4p3/8/8/2N5/8/4K3 w - - 0 1", "c3d5", 0, 0, "quiet knight move onto a pawn-guarded square"},
    {"4k3/8/4p3/8/8/2N5/8/4K3 w - - 0 1", "c3b5", 0, 1, "quiet knight move onto a free square"},
    {"4k3/8/4p3/8/8/2N5/8/4K3 w - - 0 1", "c3b5", 1, 0, "a quiet move gains nothing"},
    {"3rk3/8/8/3p4/8/8/3R4/4K3 w - - 0 1", "d2d5", 0, 0, "rook takes a rook-defended pawn alone"},
    {"3rk3/8/8/3p4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 0, 1, "the doubled rook behind the mover counts"},
    {"3rk3/8/8/3p4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 100, 1, "the exchange nets exactly the pawn"},
    {"3rk3/8/8/3p4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 101, 0, "but no more"},
    {"3r3k/3r4/8/3p4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 0, 0, "the defender's rook behind its rook is revealed"},
    {"7q/6b1/8/4b3/8/2B2N2/1Q6/4K2k w - - 0 1", "f3e5", 1, 1, "the queen behind the bishop is revealed"},
    {"7q/6b1/8/4b3/8/2B2N2/8/4K2k w - - 0 1", "f3e5", 1, 0, "without the queen the knight is lost"},
    {"7q/6b1/8/4b3/8/2B2N2/1Q6/4K2k w - - 0 1", "f3e5", 451, 0, "nothing captured reaches the threshold"},
    {"8/8/4k3/3p4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 0, 1, "the king may not recapture a defended rook"},
    {"8/8/4k3/3p4/8/8/3R4/4K3 w - - 0 1", "d2d5", 0, 0, "the king recaptures an undefended rook"},
    {"7k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", 1200, 1, "free promotion gains queen less pawn"},
    {"7k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", 1201, 0, "and no more"},
    {"r6k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", 0, 0, "the new queen is captured by the rook"},
    {"r6k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8n", 0, 0, "so is the new knight"},
    {"3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8q", 1875, 1, "capture with promotion: rook plus queen less pawn"},
    {"3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8q", 1876, 0, "and no more"},
    {"2rr3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8q", 575, 1, "recaptured: rook plus promotion less queen"},
    {"2rr3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8q", 576, 0, "and no more"},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 100, 1, "en passant wins a pawn"},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 101, 0, "and no more"},
    {"4k3/2p5/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 1, 0, "en passant into a pawn recapture is even"},
    {"3rk3/8/8/3pP3/8/8/8/3RK3 w - d6 0 1", "e5d6", 1, 1, "the captured pawn leaves the file open"},
    {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", 0, 1, "castling is an even exchange"},
    {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", 1, 0, "castling gains nothing"},
    {"4k3/3p4/8/8/8/8/8/1q1NK3 b - - 0 1", "b1d1", 0, 0, "the king recaptures the black queen"},
    {"4k3/3p4/8/8/8/8/8/1q1NK3 b - - 0 1", "b1d1", -850, 1, "queen for knight"},
    {"4k3/3p4/2p5/3p4/2P5/1B6/8/4K3 w - - 0 1", "c4d5", 100, 1, "the bishop behind the pawn wins a second pawn"},
    {"4k3/3p4/2p5/3p4/2P5/1B6/8/4K3 w - - 0 1", "c4d5", 101, 0, "and no more"},
    {"1k1r4/1pp4p/p7/4p3/8/P5P1/1PP4P/2K1R3 w - - 0 1", "e1e5", 0, 1, "rook takes an undefended pawn"},
    {"1k1r3q/1ppn3p/p4b2/4p3/8/P2N2P1/1PP1R1BP/2K1Q3 w - - 0 1", "d3e5", 0, 0, "knight for pawn with many defenders"},
};

TEST(StaticExchangeEvaluation, HandCheckedExchanges) {
    for (const Exchange& c : Exchanges) {
        Board board = boardFrom(c.fen);
        // The evaluation receives a pointer to the board, so a copy is kept to show that the
        // position comes back as it was.
        const Board before = board;
        const Move move = moveNamed(board, c.move);
        // A row whose move text matches no move would test nothing. ASSERT leaves the whole test
        // at this point, so the rows after a bad one do not run.
        ASSERT_NE(move, MOVE_NONE) << c.fen << " " << c.move;
        EXPECT_EQ(staticExchangeEvaluation(&board, move, c.threshold), c.expected)
            << c.why << ": " << c.fen << " " << c.move << " threshold " << c.threshold;
        EXPECT_EQ(fenOf(board), fenOf(before));
    }
}

// The value is a ceiling on what one move can gain: the most valuable enemy piece, never counted
// below a pawn, plus 1200 when the side to move has a pawn one step from promotion.
TEST(StaticExchangeEvaluation, BestCaseValueIsBestVictimPlusPromotion) {
    // With Black to move, the second row has a rook to win and a pawn on a2: 675 + 1200 = 1875. A
    // bare enemy king still yields the floor of 100, and an own pawn on its starting rank adds
    // nothing to it.
    const struct {
        const char* fen;
        int value;
    } cases[] = {
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", 1300},  {"4k3/8/8/8/8/8/p7/4K2R b K - 0 1", 1875},
        {"3qk2r/8/8/8/8/8/8/4K3 w - - 0 1", 1300}, {"4k2r/8/8/8/8/8/8/4K3 w - - 0 1", 675},
        {"4kb2/8/8/8/8/8/8/4K3 w - - 0 1", 450},   {"4kn2/8/8/8/8/8/8/4K3 w - - 0 1", 450},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 100},    {"4k3/pppppppp/8/8/8/8/8/4K3 w - - 0 1", 100},
        {"4k3/8/8/8/8/8/P7/4K3 w - - 0 1", 100},   {"4k3/p7/8/8/8/8/8/4K3 b - - 0 1", 100},
    };
    for (const auto& c : cases) {
        Board board = boardFrom(c.fen);
        EXPECT_EQ(moveBestCaseValue(&board), c.value) << c.fen;
    }
}

}  // namespace
