/*
 * Checks how search time is budgeted, adjusted and spent. initTimeManagment turns SearchLimits
 * into three budgets, updateTimeManagment rescales the ideal one after a depth, and
 * terminateSearchEarly and timeLimitReached decide whether to stop. Later steps start from a
 * TimeManager filled in by hand, so no search has to run. MoveOverhead and IS_PONDERING are
 * globals that outlive a test.
 */
#include <gtest/gtest.h>

#include "search/thread.h"
#include "search/timeman.h"
#include "uci/settings.h"

namespace {

// Fields not set here are zero, so depth, move time, mate and infinite limits stay off until a
// test turns them on. A movesToGo of -1 means no move count; 0 is still a count.
SearchLimits clockLimits(double timeLeft, double increment, double movesToGo) {
    SearchLimits limits{};
    limits.byTimeControl = 1;
    limits.timeLeft = timeLeft;
    limits.increment = increment;
    limits.movesToGo = movesToGo;
    return limits;
}

struct BudgetCase {
    double timeLeft, increment, movesToGo;
    double ideal, maxAlloc, maxUsage;
};

TEST(TimeManagement, BudgetsFromTheClock) {
    // The overhead of 100 comes off first: 60000 leaves 59900, and the first row's hard limit is a
    // quarter of that. The second row expects 0.018, 0.1 and 0.2 of 84900, which is 59900 plus 25
    // increments of 1000.
    const BudgetCase cases[] = {
        {60000, 0, 30, 0.67 * 59900 / 35, 4.0 * 59900 / 37, 14975},
        {60000, 1000, -1, 1528.2, 8490, 16980},
        // One move to go: the hard limit would exceed the clock and is capped by it.
        {1000, 0, 0, 0.67 * 900 / 5, 4.0 * 900 / 7, 900},
        // Less time than the overhead: every budget negative, stop after depth 1.
        {50, 0, -1, -50, -50, -50},
    };
    MoveOverhead = 100;
    for (const BudgetCase& c : cases) {
        SearchLimits limits = clockLimits(c.timeLeft, c.increment, c.movesToGo);
        TimeManager tm{};
        initTimeManagment(&tm, &limits);
        EXPECT_NEAR(tm.idealUsage, c.ideal, 1e-6) << c.timeLeft << " " << c.increment << " " << c.movesToGo;
        EXPECT_NEAR(tm.maxAlloc, c.maxAlloc, 1e-6);
        EXPECT_NEAR(tm.maxUsage, c.maxUsage, 1e-6);
    }
}

TEST(TimeManagement, MoveTimeOverridesTheClockAndDepthHasNoBudget) {
    SearchLimits limits = clockLimits(60000, 0, -1);
    limits.byMoveTime = 1;
    limits.moveTime = 1000;
    TimeManager tm{};
    initTimeManagment(&tm, &limits);
    EXPECT_EQ(tm.idealUsage, 1000);
    EXPECT_EQ(tm.maxAlloc, 1000);
    EXPECT_EQ(tm.maxUsage, 1000);

    SearchLimits depthOnly{};
    depthOnly.byDepth = 1;
    depthOnly.depthLimit = 6;
    TimeManager none{};
    initTimeManagment(&none, &depthOnly);
    EXPECT_EQ(none.maxUsage, 0);
    EXPECT_FALSE(timeLimitReached(&none, &depthOnly));
}

TEST(TimeManagement, ScoreSwingsAndBestMoveChangesAdjustTheIdealTime) {
    SearchLimits limits = clockLimits(60000, 0, -1);
    TimeManager tm{};
    tm.idealUsage = 1000;
    // The score halves here, so an unchanged ideal time shows the depth guard at work, not the
    // lack of a swing.
    tm.values[2] = 100, tm.values[3] = 50;
    updateTimeManagment(&tm, &limits, 3);  // depths below 4 change nothing
    EXPECT_EQ(tm.idealUsage, 1000);
    EXPECT_EQ(tm.pvStability, 0);

    tm.values[4] = 25;  // a drop of 25
    // With the best move unchanged only the score acts: 1000 x 1.1025 = 1102.5.
    tm.bestMoves[3] = 100, tm.bestMoves[4] = 100;
    updateTimeManagment(&tm, &limits, 4);
    EXPECT_NEAR(tm.idealUsage, 1102.5, 1e-9);

    tm.values[5] = 25 + 31;  // a rise of 31
    tm.bestMoves[5] = 200;   // and a new best move
    updateTimeManagment(&tm, &limits, 5);
    EXPECT_NEAR(tm.idealUsage, 1102.5 * 1.025 * 1.05, 1e-9);
    // A new best move sets the counter to 9; a depth that keeps the move takes one off.
    EXPECT_EQ(tm.pvStability, 9);

    tm.values[6] = tm.values[5], tm.bestMoves[6] = 200;
    updateTimeManagment(&tm, &limits, 6);
    EXPECT_EQ(tm.pvStability, 8);
}

TEST(TimeManagement, StopTestsHonourPonderingAndDepth) {
    SearchThread* thread = new SearchThread{};
    SearchLimits limits{};
    TimeManager tm{};
    thread->limits = &limits;
    thread->tm = &tm;
    tm.startTime = getRealTime() - 5000;

    limits.byDepth = 1, limits.depthLimit = 6;
    tm.depth = 5;
    EXPECT_FALSE(terminateSearchEarly(thread));
    tm.depth = 6;
    EXPECT_TRUE(terminateSearchEarly(thread));
    // Pondering must override the stop just granted. The flag has to return to 0 or the timed
    // checks below would not stop either.
    IS_PONDERING = 1;
    EXPECT_FALSE(terminateSearchEarly(thread));
    IS_PONDERING = 0;

    SearchLimits timed = clockLimits(60000, 0, -1);
    thread->limits = &timed;
    tm.depth = 10;
    // maxAlloc and maxUsage lie above the 5000 already spent, so only the scaled ideal time can
    // cause the stop.
    tm.idealUsage = 1000, tm.maxAlloc = 8000, tm.maxUsage = 16000;
    tm.pvStability = 9;  // 1000 x 1.945 < 5000: time is up
    EXPECT_TRUE(terminateSearchEarly(thread));
    tm.idealUsage = 3000;  // 5835 > 5000: go on
    EXPECT_FALSE(terminateSearchEarly(thread));
    EXPECT_FALSE(timeLimitReached(&tm, &timed));
    tm.maxUsage = 4000;
    EXPECT_TRUE(timeLimitReached(&tm, &timed));
    IS_PONDERING = 1;
    EXPECT_FALSE(timeLimitReached(&tm, &timed));
    IS_PONDERING = 0;

    SearchLimits infinite{};
    infinite.infinite = 1;
    // tm still has a maxUsage of 4000 with 5000 spent, yet an infinite search must ignore it.
    thread->limits = &infinite;
    EXPECT_FALSE(terminateSearchEarly(thread));
    delete thread;
}

TEST(TimeManagement, MateLimitStopsOnlyAtAProvenMateThatShort) {
    SearchThread* thread = new SearchThread{};
    SearchLimits limits{};
    TimeManager tm{};
    thread->limits = &limits;
    thread->tm = &tm;
    tm.startTime = getRealTime();
    tm.depth = 7;
    struct Case {
        int mateLimit, value;
        bool stops;
    } cases[] = {
        {2, MATE - 3, true},   // mate in 2
        {2, MATE - 1, true},   // mate in 1
        {1, MATE - 3, false},  // mate in 2 is more than asked
        {3, -MATE + 2, false}, // being mated
        {3, 250, false},
        {3, TBWIN - 10, false},  // a tablebase win is no mate
        {0, MATE - 1, false},    // no mate asked for: the search runs on
    };
    for (const Case& c : cases) {
        // The thread holds pointers to limits and tm, so it sees each case at once. MATE - 3 is
        // three plies off: (3 + 1) / 2 = 2 moves.
        limits.mateLimit = c.mateLimit;
        tm.values[tm.depth] = c.value;
        EXPECT_EQ(terminateSearchEarly(thread), c.stops) << c.mateLimit << " " << c.value;
    }
    delete thread;
}

}  // namespace
