// The win/draw/loss model behind UCI_ShowWDL and the wdl field of the
// search's info lines.
#include <gtest/gtest.h>

#include <sstream>

#include "eval/wdlmodel.h"
#include "search/driver.h"
#include "search/thread.h"
#include "search/timeman.h"
#include "test_support.h"
#include "tt/transposition.h"
#include "search/settings.h"

namespace {

// Checks how a search score and a material count become win, draw and loss rates per thousand.
// Grids of scores go through wdlRates to test sum, order and symmetry, while curves built from bad
// coefficients are read through wdlRatesOn. The last test runs real searches and parses the lines
// they print, so it needs the engine set up, a thread pool and a cleared table first. It also
// switches the global SHOW_WDL, which outlives the test.
const int Scores[] = {-40000, -32000, -31128, -5000, -900, -300, -120,  -50,   -1,   0,
                      1,      50,     120,    300,   900,  5000, 31128, 32000, 40000};

TEST(WdlModel, RatesSumToAThousandAndFollowTheScore) {
    for (int material = 0; material <= 80; material += 2) {
        // The lowest score seeds previous, so the first pass compares a result with itself and
        // each later one with the score 37 below it.
        WdlRates previous = wdlRates(-50000, material);
        for (int score = -50000; score <= 50000; score += 37) {
            WdlRates r = wdlRates(score, material);
            ASSERT_EQ(r.win + r.draw + r.loss, 1000) << score << " " << material;
            ASSERT_GE(r.win, 0);
            ASSERT_GE(r.draw, 0);
            ASSERT_GE(r.loss, 0);
            ASSERT_GE(r.win, previous.win) << score << " " << material;
            ASSERT_LE(r.loss, previous.loss) << score << " " << material;
            previous = r;
        }
    }
}

TEST(WdlModel, BothSidesSeeTheSameRates) {
    for (int material : {0, 5, 17, 40, 78, 90})
        for (int score : Scores) {
            // Changing sides negates the score, so the rounding has to be symmetric too: a win
            // rounded up where the mirrored loss is rounded down would differ by one here.
            WdlRates mine = wdlRates(score, material), theirs = wdlRates(-score, material);
            EXPECT_EQ(mine.win, theirs.loss) << score << " " << material;
            EXPECT_EQ(mine.draw, theirs.draw) << score << " " << material;
        }
}

TEST(WdlModel, DecidedScoresAreCertainAndEqualScoresAreOpen) {
    for (int material : {3, 30, 78}) {
        WdlRates mate = wdlRates(32000, material), mated = wdlRates(-31128, material), level = wdlRates(0, material);
        EXPECT_EQ(mate.win, 1000);
        EXPECT_EQ(mated.loss, 1000);
        EXPECT_EQ(level.win, level.loss);
        EXPECT_GT(level.draw, 0) << material;
        EXPECT_GT(wdlRates(300, material).win, level.win);
    }
}

// The fitted curves are guarded: coefficients that would give a centre
// below zero or a spread of zero or less still give ordered rates.
TEST(WdlModel, DegenerateCurvesStillGiveOrderedRates) {
    const double negative[WDL_COEFFICIENTS] = {-500, -500, -500, -500}, zero[WDL_COEFFICIENTS] = {};
    for (const double* centre : {negative, zero})
        for (const double* spread : {negative, zero}) {
            WdlCurve curve = wdlCurve(centre, spread, 40);
            WdlRates previous = wdlRatesOn(curve, -100);
            for (int score = -100; score <= 100; score++) {
                WdlRates r = wdlRatesOn(curve, score);
                ASSERT_EQ(r.win + r.draw + r.loss, 1000) << score;
                ASSERT_GE(r.draw, 0) << score;
                // Loss needs no order check of its own: the next check ties it to the win rate of
                // the negated score, so a win that never falls means a loss that never rises.
                ASSERT_GE(r.win, previous.win);
                EXPECT_EQ(r.win, wdlRatesOn(curve, -score).loss);
                previous = r;
            }
        }
}

TEST(WdlModel, MaterialCountsBothSides) {
    initEngineOnce();
    struct Case {
        const char* fen;
        int material;
    };
    // Pawns count 1, knights and bishops 3, rooks 5, queens 9 and kings nothing: a full side is 8
    // + 6 + 6 + 10 + 9 = 39, and both sides make 78.
    const Case cases[] = {{"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 78},
                          {"8/8/8/8/8/2k5/8/R3K3 b - - 0 1", 5},
                          {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0},
                          {"4k3/2n5/8/8/8/8/1B6/4K3 w - - 0 1", 6}};
    for (const Case& c : cases) {
        Board board = boardFrom(c.fen);
        EXPECT_EQ(wdlMaterial(&board), c.material) << c.fen;
    }
}

// With UCI_ShowWDL every info line that has a score carries the field.
TEST(WdlModel, InfoLinesCarryTheRatesWhenAsked) {
    initEngineOnce();
    SearchThread* threads = createThreadPool(1);
    resetThreadPool(threads);
    clearTT();
    for (int show : {1, 0}) {
        SHOW_WDL = show;
        Board board = boardFrom("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
        SearchLimits limits{};
        limits.byDepth = 1;
        limits.depthLimit = 6;
        limits.multiPV = 1;
        limits.startTime = getRealTime();
        Move best, ponder;
        testing::internal::CaptureStdout();
        getBestMove(threads, &board, &limits, &best, &ponder);
        std::istringstream output(testing::internal::GetCapturedStdout());
        int scored = 0;
        for (std::string line; std::getline(output, line);) {
            if (line.find(" score ") == std::string::npos) continue;
            scored++;
            size_t at = line.find(" wdl ");
            EXPECT_EQ(at != std::string::npos, show == 1) << line;
            if (at == std::string::npos) continue;
            int win = -1, draw = -1, loss = -1;
            // Skips the five characters of the field name with its blanks. A field that ends early
            // leaves -1 in the numbers not read, which fails both checks below.
            std::istringstream(line.substr(at + 5)) >> win >> draw >> loss;
            EXPECT_EQ(win + draw + loss, 1000) << line;
            EXPECT_GE(std::min({win, draw, loss}), 0) << line;
        }
        // Without this count a search that printed no score at all would pass, since the loop
        // would have checked nothing.
        EXPECT_GE(scored, 6);
    }
    // The switch is global, so it goes back to 0 for later tests in the same process.
    SHOW_WDL = 0;
    freeThreadPool(threads);
}

}  // namespace
