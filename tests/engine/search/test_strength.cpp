// Limited strength: the levels for an Elo, the options that ask for one,
// and the choice among the root lines that weakens the play.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "movegen/movegen.h"
#include "pool_support.h"
#include "search/driver.h"
#include "search/strength.h"
#include "search/timeman.h"
#include "tt/transposition.h"

namespace {

TEST(StrengthLevels, SpanTheAdvertisedRangeInOrder) {
    ASSERT_GE(StrengthLevelCount, 2);
    EXPECT_EQ(StrengthLevels[0].elo, STRENGTH_MIN_ELO);
    EXPECT_EQ(StrengthLevels[StrengthLevelCount - 1].elo, STRENGTH_MAX_ELO);
    for (int i = 1; i < StrengthLevelCount; i++) EXPECT_LT(StrengthLevels[i - 1].elo, StrengthLevels[i].elo) << i;
    for (int i = 0; i < StrengthLevelCount; i++) {
        const StrengthLevel& level = StrengthLevels[i];
        EXPECT_GE(level.depth, 1) << level.elo;
        EXPECT_GE(level.nodes, 1u) << level.elo;
        EXPECT_GE(level.lines, 1) << level.elo;
        EXPECT_GE(level.margin, 0) << level.elo;
    }
}

// A higher Elo never searches less nor chooses more widely.
TEST(StrengthLevels, StrongerLevelsSearchMoreAndChooseNarrower) {
    StrengthLevel previous = strengthLevelForElo(STRENGTH_MIN_ELO);
    for (int elo = STRENGTH_MIN_ELO + 10; elo <= STRENGTH_MAX_ELO; elo += 10) {
        StrengthLevel level = strengthLevelForElo(elo);
        EXPECT_GE(level.depth, previous.depth) << elo;
        EXPECT_GE(level.nodes, previous.nodes) << elo;
        EXPECT_LE(level.margin, previous.margin) << elo;
        previous = level;
    }
}

TEST(StrengthLevels, ElosOutsideTheRangeTakeTheNearestEnd) {
    struct Case {
        int elo;
        int tableRow;
    };
    const Case cases[] = {{0, 0}, {STRENGTH_MIN_ELO - 1, 0}, {-100000, 0}, {STRENGTH_MAX_ELO + 1, -1}, {100000, -1}};
    for (const Case& c : cases) {
        const StrengthLevel& row = StrengthLevels[c.tableRow < 0 ? StrengthLevelCount - 1 : c.tableRow];
        StrengthLevel level = strengthLevelForElo(c.elo);
        EXPECT_EQ(level.nodes, row.nodes) << c.elo;
        EXPECT_EQ(level.depth, row.depth) << c.elo;
        EXPECT_EQ(level.margin, row.margin) << c.elo;
        EXPECT_EQ(level.lines, row.lines) << c.elo;
    }
}

TEST(StrengthOptions, LimitStrengthWithUciEloTakesPrecedenceOverSkillLevel) {
    struct Case {
        bool limit;
        int elo, skill;
        int expected;  // 0: full strength
    };
    const Case cases[] = {
        {false, STRENGTH_MIN_ELO, SKILL_LEVEL_MAX, 0},  // UCI_Elo alone changes nothing
        {true, STRENGTH_MAX_ELO, SKILL_LEVEL_MAX, STRENGTH_MAX_ELO},
        {true, 1800, 0, 1800},                           // the skill level is ignored
        {true, 100, SKILL_LEVEL_MAX, STRENGTH_MIN_ELO},  // clamped into the range
        {true, 99999, SKILL_LEVEL_MAX, STRENGTH_MAX_ELO},
        {false, 1800, 0, STRENGTH_MIN_ELO},  // the lowest skill is the lowest Elo
    };
    for (const Case& c : cases)
        EXPECT_EQ(requestedStrengthElo(c.limit, c.elo, c.skill), c.expected)
            << c.limit << " " << c.elo << " " << c.skill;
}

TEST(StrengthOptions, SkillLevelsBelowTheTopRiseThroughTheEloRange) {
    int previous = 0;
    for (int skill = 0; skill < SKILL_LEVEL_MAX; skill++) {
        int elo = requestedStrengthElo(false, STRENGTH_MAX_ELO, skill);
        EXPECT_GT(elo, previous) << skill;
        EXPECT_GE(elo, STRENGTH_MIN_ELO) << skill;
        EXPECT_LT(elo, STRENGTH_MAX_ELO) << skill;
        previous = elo;
    }
}

// How often each line is chosen over many seeds.
std::vector<int> choiceCounts(const std::vector<int>& values, int margin, int seeds = 4000) {
    std::vector<int> counts(values.size());
    for (int seed = 0; seed < seeds; seed++)
        counts[size_t(chooseStrengthLine(values.data(), int(values.size()), margin, uint64_t(seed)))]++;
    return counts;
}

TEST(StrengthChoice, OnlyLinesWithinTheMarginAreChosenAndTheBestMostOften) {
    struct Case {
        std::vector<int> values;
        int margin;
        std::vector<bool> allowed;
    };
    const Case cases[] = {
        {{30, 25, 20, -200}, 50, {true, true, true, false}},
        {{-10, 40, 39, 38}, 5, {false, true, true, true}},  // the best need not come first
        {{100, 20, 10}, 0, {true, false, false}},           // no margin: the best alone
        {{5, 5, 5}, 0, {true, true, true}},                 // ties are all best
        {{MATE - 3, 200, 190}, 300, {true, false, false}},  // a found mate is kept
        {{-MATE + 2, -300}, 100, {false, true}},            // a move that holds on beats being mated
        {{7}, 1000, {true}},
    };
    for (const Case& c : cases) {
        std::vector<int> counts = choiceCounts(c.values, c.margin);
        int best = 0;
        for (size_t i = 0; i < c.values.size(); i++)
            if (c.values[i] > c.values[size_t(best)]) best = int(i);
        for (size_t i = 0; i < c.values.size(); i++) {
            SCOPED_TRACE("line " + std::to_string(i) + " margin " + std::to_string(c.margin));
            EXPECT_EQ(counts[i] > 0, c.allowed[i]) << counts[i];
            if (c.values[i] < c.values[size_t(best)]) {
                EXPECT_GT(counts[size_t(best)], counts[i]);
            }
        }
    }
}

TEST(StrengthChoice, TheSameSeedGivesTheSameChoice) {
    const int values[] = {10, 9, 8, 7, 6};
    for (uint64_t seed : {0ull, 1ull, 12345ull, ~0ull})
        EXPECT_EQ(chooseStrengthLine(values, 5, 50, seed), chooseStrengthLine(values, 5, 50, seed)) << seed;
}

// The moves a whole search plays from fen at elo, one search per seed.
std::set<std::string> movesPlayed(const char* fen, int elo, int seeds) {
    ThreadPool threads = makeThreadPool();
    std::set<std::string> played;
    for (int seed = 1; seed <= seeds; seed++) {
        resetThreadPool(threads.get());
        clearTT();
        Board board = boardFrom(fen);
        SearchLimits limits{};
        limits.byDepth = true;  // a full-strength search would otherwise never end
        limits.depthLimit = 8;
        limits.multiPV = 1;
        limits.startTime = getRealTime();
        limits.strengthElo = elo;
        limits.strengthSeed = uint64_t(seed);
        Move best, ponder;
        testing::internal::CaptureStdout();
        getBestMove(threads.get(), &board, &limits, &best, &ponder);
        testing::internal::GetCapturedStdout();

        Move legal[MOVE_LIST_SIZE];
        int count = genAllLegalMoves(&board, legal);
        EXPECT_NE(std::find(legal, legal + count, best), legal + count) << "illegal move at seed " << seed;
        char text[8];
        moveToString(best, text, false);
        played.insert(text);
    }
    return played;
}

const char* const StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// Black's queen hangs to Nxh4; every other move loses it for nothing.
const char* const HangingQueenFen = "rnb1kbnr/pppp1ppp/8/4p3/4P2q/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";

// The hand-tuned evaluation rates at least three first moves within the
// lowest level's margin; the network spreads them wider.
TEST(StrengthSearch, TheLowestLevelVariesAmongNearEqualOpeningMoves) {
    HandTunedEvaluation handTuned;
    std::set<std::string> played = movesPlayed(StartFen, STRENGTH_MIN_ELO, 24);
    EXPECT_GE(played.size(), 3u);
}

TEST(StrengthSearch, FullStrengthPlaysTheSearchsMoveWhateverTheSeed) {
    EXPECT_EQ(movesPlayed(StartFen, 0, 6).size(), 1u);
}

// A weak player still takes a free queen: the choice is among sound moves.
TEST(StrengthSearch, EveryLevelTakesAHangingQueen) {
    for (int elo : {STRENGTH_MIN_ELO, (STRENGTH_MIN_ELO + STRENGTH_MAX_ELO) / 2, STRENGTH_MAX_ELO}) {
        std::set<std::string> played = movesPlayed(HangingQueenFen, elo, 8);
        EXPECT_EQ(played, std::set<std::string>{"f3h4"}) << elo;
    }
}

}  // namespace
