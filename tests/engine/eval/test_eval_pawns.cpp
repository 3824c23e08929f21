// Pawn structure and king-pawn terms on positions that isolate each term;
// the expected values are added up by hand from the weight tables.
#include <gtest/gtest.h>

#include "eval_fixture.h"

namespace {

// Sets one bit for each listed square, so a repeated square changes nothing and an empty list
// gives 0.
Bitboard squares(std::initializer_list<int> list) {
    Bitboard b = 0;
    for (int sq : list) b |= bit(sq);
    return b;
}

// Squares count from a1 = 0 along each rank, so the index is 8 * rank + file with both from 0: d2
// is 8 * 1 + 3 = 11 and b7 is 8 * 6 + 1 = 49. The enum is unscoped so that the names convert to
// the int list squares() takes.
enum : int { d2 = 11, f2 = 13, d3 = 19, c4 = 26, b7 = 49 };

}  // namespace

TEST(EvalPawns, StructureTermsPerColour) {
    struct Case {
        const char* fen;
        PackedScore white, black;
        // One set shared by both colours, unlike the scores, which are kept per side.
        Bitboard passers;
        const char* what;
    } cases[] = {
        {"4k3/8/8/8/8/8/3P4/4K3 w - - 0 1", S(3, -18), 0, squares({d2}), "isolated passer"},
        {"4k3/8/8/8/8/3P4/3P4/4K3 w - - 0 1", S(6, -76), 0, squares({d2, d3}), "stacked isolated passers, row 0"},
        {"4k3/8/8/4p3/8/3P4/3P4/4K3 w - - 0 1", S(-8, -56), S(7, -19), 0, "stacked with a stopper off the file, row 1"},
        {"4k3/8/8/4p3/4P3/3P4/8/4K3 w - - 0 1", S(9, -20), S(7, -19), 0,
         "backward d3 on a file without enemy pawns; e4 connected to it"},
        {"4k3/8/4p3/8/2PP4/8/8/4K3 w - - 0 1", S(25, 35), S(7, -19), squares({c4}),
         "candidate d4 supported by c4 against e6; backward and connected too"},
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", S(-18, 29), S(-18, 29), 0,
         "pawns attacking each other are not isolated; each is a candidate, outnumbered"},
    };
    for (const Case& c : cases) {
        Board board = boardFrom(c.fen);
        EvalInfo ei;
        initEvalInfo(&ei, &board, nullptr);
        // Comparing the halves rather than the packed number lets a failure show which phase is
        // off.
        EXPECT_EQ(halves(evaluatePawns(&ei, &board, WHITE)), halves(c.white)) << c.what;
        EXPECT_EQ(halves(evaluatePawns(&ei, &board, BLACK)), halves(c.black)) << c.what;
        // Checked only after both calls, since each colour's evaluation may add its own passers to
        // the set.
        EXPECT_EQ(ei.passers, c.passers) << c.what;
    }
}

TEST(EvalPawns, PasserSetCoversBothColours) {
    Board board = boardFrom("4k3/1p6/8/8/8/8/5P2/4K3 w - - 0 1");
    // No pawn faces f2 on files e to g or b7 on files a to c, so each side contributes one passer.
    EvalInfo ei = evalInfoAfterPawns(board);
    EXPECT_EQ(ei.passers, squares({f2, b7}));
}

TEST(EvalPawns, KingShelterStormAndSafety) {
    struct Case {
        const char* fen;
        int colour;
        // The first is the returned term; the second is what the call leaves in shelterSafety for
        // that colour.
        PackedScore value, safety;
        const char* what;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", WHITE, S(-41, 65), S(5, -71), "no pawns: proximity 0, distances 7"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", BLACK, S(-41, 65), S(5, -71), "no pawns, black king"},
        {"4k3/8/8/8/8/1p6/PP6/K7 w - - 0 1", WHITE, S(-7, -25), S(-2, 18),
         "a-file king sees files a and b; b3 blocks b2"},
        {"4k3/8/8/8/8/1p6/PP6/K7 w - - 0 1", BLACK, S(-85, -3), S(5, -71), "pawns three files away"},
        {"8/5pkp/6p1/8/8/8/8/4K3 b - - 0 1", BLACK, S(92, 4), S(0, -9), "pawns level with the king count"},
        {"8/5pkp/6p1/8/8/8/8/4K3 b - - 0 1", WHITE, S(-54, 35), S(1, -41), "an enemy f7 pawn storms from afar"},
    };
    for (const Case& c : cases) {
        Board board = boardFrom(c.fen);
        // A new EvalInfo for each case, so no shelter score carries over; evaluatePawns need not
        // run first.
        EvalInfo ei;
        initEvalInfo(&ei, &board, nullptr);
        EXPECT_EQ(halves(evaluateKingsPawns(&ei, &board, c.colour)), halves(c.value)) << c.what;
        EXPECT_EQ(halves(ei.shelterSafety[c.colour]), halves(c.safety)) << c.what;
    }
}
