// Passed pawns, threats, space and closedness on positions that isolate them.
#include <gtest/gtest.h>

#include "eval/classical/terms.h"
#include "eval_fixture.h"

namespace {

using Term = PackedScore (*)(EvalInfo*, const Board*, int);

// One position for one term and colour. The term is a function pointer, so passed pawns, threats
// and space share a single checker, whereas closedness yields one score for both sides and needs
// its own table. The expected value is that colour's own score, not White's view.
struct Case {
    const char* fen;
    Term term;
    int colour;
    PackedScore expected;
    const char* what;
};

void checkCases(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        Board board = boardFrom(c.fen);
        // The terms read attack and pawn data gathered by the earlier stages, so the EvalInfo is
        // prepared up to the pieces for each board before the term is called.
        EvalInfo ei = evalInfoAfterPieces(board);
        EXPECT_EQ(halves(c.term(&ei, &board, c.colour)), halves(c.expected)) << c.fen << ": " << c.what;
        // The colour-flipped position gives the other colour the same value.
        Board flipped = boardFrom(flipFen(c.fen));
        EvalInfo flippedEi = evalInfoAfterPieces(flipped);
        // The colour is swapped along with the board, so the value is expected unchanged and not
        // negated. The second EvalInfo is built from the flipped board, as the first one describes
        // the other position.
        EXPECT_EQ(halves(c.term(&flippedEi, &flipped, !c.colour)), halves(c.expected)) << "flipped " << c.fen;
    }
}

}  // namespace

// King distances are counted in king moves to the pawn's square. In the first case a1 to d7 takes
// 6, the larger of 3 files and 6 ranks, and h8 to d7 takes 4.
TEST(EvalLateTerms, PassedPawns) {
    checkCases({
        {"7k/3P4/8/8/8/8/8/K7 w - - 0 1", evaluatePassed, WHITE, S(85, 456),
         "seventh rank, free and safe, king distances 6 and 4, safe path"},
        {"7k/3P4/8/8/8/8/K7/3r4 w - - 0 1", evaluatePassed, WHITE, S(143, 406),
         "the rook attacks the pawn itself: no safe path"},
        {"7k/8/3P4/3P4/8/8/8/K7 w - - 0 1", evaluatePassed, WHITE, S(3, 332),
         "two on a file: only the front one gets distances and path"},
    });
}

TEST(EvalLateTerms, Threats) {
    checkCases({
        {"k7/8/2p5/3N4/4P3/8/8/K7 w - - 0 1", evaluateThreats, WHITE, S(-62, -99),
         "knight hit by a pawn though defended; attacked once, defended once"},
        {"k7/8/2p5/3N4/4P3/8/8/K7 w - - 0 1", evaluateThreats, BLACK, S(0, 0), "nothing for Black"},
        {"8/8/5k2/8/3PP3/8/8/K7 w - - 0 1", evaluateThreats, WHITE, S(15, 32), "a supported push attacks the king"},
        {"k7/8/8/2n5/8/1Q6/8/K7 w - - 0 1", evaluateThreats, WHITE, S(-50, -7), "queen attacked by a knight"},
    });
}

TEST(EvalLateTerms, Space) {
    checkCases({
        {"3r3k/3r4/8/8/4R3/8/8/K7 w - - 0 1", evaluateSpace, WHITE, S(-4, -2),
         "d4 held once against two rooks; too little material for the centre"},
        {"3r3k/3r4/8/8/4R3/8/8/K7 w - - 0 1", evaluateSpace, BLACK, S(0, 0), "White holds nothing twice"},
        {StartPosition, evaluateSpace, WHITE, S(12, 0), "start: c3 to f3 are held"},
    });
}

// The sums beside the cases add one for each pawn and subtract four for each file without pawns.
// Six pawns on the a to f files leave two open, so 6 - 8 = -2, and a negative sum uses index 0.
// The locked chains add 24 more, three for each of the eight blocked pairs.
TEST(EvalLateTerms, Closedness) {
    struct ClosedCase {
        const char* fen;
        PackedScore expected;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/RN2K3 w - - 0 1", S(35, 53)},                           // no pawns: -32, index 0
        {"4k3/8/8/pppppppp/PPPPPPPP/8/8/1N2K3 w - - 0 1", S(-7, 30)},             // 16 + 24 = 40, index 8
        {"r1bqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", S(-1, 36)},  // 16, index 5
        {"4k3/pppppp2/8/8/8/8/8/1N2K3 w - - 0 1", S(-7, 10)},                     // 6 - 8 = -2, index 0
        {"4k3/ppppppp1/8/8/8/8/8/1N2K3 w - - 0 1", S(-7, 29)},                    // 7 - 4 = 3, index 1
    };
    for (const ClosedCase& c : cases) {
        Board board = boardFrom(c.fen);
        EvalInfo ei = evalInfoAfterPieces(board);
        EXPECT_EQ(halves(evaluateClosedness(&ei, &board)), halves(c.expected)) << c.fen;
        Board flipped = boardFrom(flipFen(c.fen));
        EvalInfo flippedEi = evalInfoAfterPieces(flipped);
        // This term takes no colour and returns a single score from White's view, so the flipped
        // board must give the negated value, unlike in checkCases.
        EXPECT_EQ(halves(evaluateClosedness(&flippedEi, &flipped)), halves(-c.expected)) << "flipped " << c.fen;
    }
}
