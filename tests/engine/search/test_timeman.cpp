/*
 * Checks how search limits become time budgets and when those budgets end a search.
 * initTimeManagment turns a clock or a fixed move time into the ideal, allocated and maximum
 * usage; updateTimeManagment then adjusts the ideal time and the stability after each depth, from
 * the scores and best moves stored per depth. terminateSearchEarly and timeLimitReached read the
 * result. MoveOverhead and IS_PONDERING are globals shared by all tests, so a test that depends on
 * the overhead sets it first, and pondering is put back to 0 after use.
 */
#include <gtest/gtest.h>

#include "search/thread.h"
#include "search/timeman.h"
#include "search/settings.h"

namespace {

// The limits start zeroed, so the clock is the only limit in force. A movesToGo of -1 stands for
// sudden death, with no further time control.
SearchLimits clockLimits(double timeLeft, double increment, double movesToGo) {
    SearchLimits limits{};
    limits.byTimeControl = 1;
    limits.timeLeft = timeLeft;
    limits.increment = increment;
    limits.movesToGo = movesToGo;
    return limits;
}

TimeManager budgetsFor(double timeLeft, double increment, double movesToGo) {
    SearchLimits limits = clockLimits(timeLeft, increment, movesToGo);
    TimeManager tm{};
    initTimeManagment(&tm, &limits);
    return tm;
}

struct ClockCase {
    double timeLeft, increment, movesToGo;
};

TEST(TimeManagement, BudgetsAreOrderedAndWithinTheClock) {
    // The edges matter most: no moves to go, an increment five times the clock, and 150 on the
    // clock, of which the overhead of 100 leaves just 50 to spend.
    const ClockCase cases[] = {
        {60000, 0, 30},  {60000, 1000, -1}, {60000, 0, -1},  {1000, 0, 0},
        {1000, 5000, 0}, {300000, 3000, 1}, {5000, 100, 40}, {150, 0, -1},
    };
    MoveOverhead = 100;
    for (const ClockCase& c : cases) {
        TimeManager tm = budgetsFor(c.timeLeft, c.increment, c.movesToGo);
        const double usable = c.timeLeft - MoveOverhead;
        EXPECT_GT(tm.idealUsage, 0) << c.timeLeft << " " << c.increment << " " << c.movesToGo;
        EXPECT_LE(tm.idealUsage, tm.maxAlloc);
        EXPECT_LE(tm.maxAlloc, tm.maxUsage);
        EXPECT_LE(tm.maxUsage, usable) << "never more than the clock holds, even with a large increment";
    }
}

TEST(TimeManagement, BudgetsGrowWithTheTimeThereIs) {
    MoveOverhead = 100;
    const TimeManager base = budgetsFor(60000, 0, 30);
    EXPECT_GT(budgetsFor(120000, 0, 30).idealUsage, base.idealUsage) << "more time left";
    EXPECT_GT(budgetsFor(60000, 1000, 30).idealUsage, base.idealUsage) << "an increment";
    EXPECT_GT(budgetsFor(60000, 0, 5).idealUsage, base.idealUsage) << "fewer moves to the next control";
    EXPECT_GT(budgetsFor(60000, 1000, -1).idealUsage, budgetsFor(60000, 0, -1).idealUsage) << "sudden death";

    // Less time than the overhead: nothing to spend, so the search stops after depth 1.
    const TimeManager none = budgetsFor(50, 0, -1);
    // 50 - 100 leaves less than nothing, and the budgets must come out as zero or below instead of
    // being raised to some minimum.
    EXPECT_LE(none.idealUsage, 0);
    EXPECT_LE(none.maxAlloc, 0);
    EXPECT_LE(none.maxUsage, 0);
}

TEST(TimeManagement, MoveTimeOverridesTheClockAndDepthHasNoBudget) {
    SearchLimits limits = clockLimits(60000, 0, -1);
    // Both limits are set at once. The fixed move time wins, and all three budgets become exactly
    // 1000, whatever the 60000 on the clock would give.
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
    // A maximum of 0 means there is no time budget here; read as a spent one, it would stop a
    // depth search at once.
    EXPECT_FALSE(timeLimitReached(&none, &depthOnly));
}

TEST(TimeManagement, ScoreSwingsAndBestMoveChangesAdjustTheIdealTime) {
    // The ideal time after depth 4, whose score follows `last` at depth 3.
    auto idealAfter = [](int last, int cur, int depth = 4) {
        // Every call starts from a fresh manager because the update changes idealUsage in place.
        // The best moves stay equal at zero, so the score alone drives the result.
        TimeManager tm{};
        tm.idealUsage = 1000;
        tm.values[depth - 1] = last, tm.values[depth] = cur;
        updateTimeManagment(&tm, depth);
        return tm.idealUsage;
    };
    EXPECT_EQ(idealAfter(100, 50, 3), 1000) << "depths below 4 change nothing";
    EXPECT_EQ(idealAfter(100, 100), 1000) << "a steady score changes nothing";
    EXPECT_EQ(idealAfter(100, 95), 1000) << "nor does a small wobble";
    EXPECT_GT(idealAfter(100, 75), 1000) << "a drop asks for more time";
    EXPECT_GT(idealAfter(100, 0), idealAfter(100, 75)) << "a larger drop for more still";
    EXPECT_GT(idealAfter(100, 150), 1000) << "so does a jump up";
    EXPECT_GT(idealAfter(100, 0), idealAfter(0, 100)) << "a drop weighs more than a rise of the same size";

    // A new best move makes the line unstable; stable depths calm it down again.
    TimeManager tm{};
    tm.idealUsage = 1000;
    // Depth 5 differs from depth 4 (200 after 100), which raises the instability; depth 6 repeats
    // 200, which lowers it.
    tm.bestMoves[4] = 100, tm.bestMoves[5] = 200, tm.bestMoves[6] = 200, tm.bestMoves[7] = 200;
    updateTimeManagment(&tm, 5);
    const int unstable = tm.pvStability;
    EXPECT_GT(unstable, 0);
    updateTimeManagment(&tm, 6);
    EXPECT_LT(tm.pvStability, unstable);
    EXPECT_GE(tm.pvStability, 0);
    for (int depth = 7; depth < 30; depth++) {
        // Each depth is compared with the one before, so its best move must be filled in before
        // the update; an entry left at zero would count as another change.
        tm.bestMoves[depth] = 200;
        updateTimeManagment(&tm, depth);
    }
    EXPECT_EQ(tm.pvStability, 0) << "a long-stable line adds nothing";
}

TEST(TimeManagement, StopTestsHonourPonderingAndDepth) {
    SearchThread* thread = new SearchThread{};
    SearchLimits limits{};
    TimeManager tm{};
    // The thread only borrows these pointers to locals. Each part below repoints limits but keeps
    // using the same time manager.
    thread->limits = &limits;
    thread->tm = &tm;
    // Backdating the start makes about 5000 appear to have passed without any waiting.
    tm.startTime = getRealTime() - 5000;

    limits.byDepth = 1, limits.depthLimit = 6;
    tm.depth = 5;
    EXPECT_FALSE(terminateSearchEarly(thread));
    tm.depth = 6;
    EXPECT_TRUE(terminateSearchEarly(thread));
    // Pondering overrides even a depth limit that has been reached.
    IS_PONDERING = 1;
    EXPECT_FALSE(terminateSearchEarly(thread));
    IS_PONDERING = 0;

    SearchLimits timed = clockLimits(60000, 0, -1);
    thread->limits = &timed;
    tm.depth = 10;
    tm.idealUsage = 1000, tm.maxAlloc = 8000, tm.maxUsage = 16000;
    tm.pvStability = 9;  // 1000 x 1.945 < 5000: time is up
    EXPECT_TRUE(terminateSearchEarly(thread));
    tm.idealUsage = 3000;  // 5835 > 5000: go on
    EXPECT_FALSE(terminateSearchEarly(thread));
    // This test looks at maxUsage, not at the ideal time: 5000 elapsed is below 16000 but above
    // the 4000 set next.
    EXPECT_FALSE(timeLimitReached(&tm, &timed));
    tm.maxUsage = 4000;
    EXPECT_TRUE(timeLimitReached(&tm, &timed));
    IS_PONDERING = 1;
    EXPECT_FALSE(timeLimitReached(&tm, &timed));
    IS_PONDERING = 0;

    SearchLimits infinite{};
    infinite.infinite = 1;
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
        // The limit counts moves while scores count plies: MATE - 3 is mate after three plies,
        // which is the side's second move, so it meets a limit of 2 but not of 1.
        int mateLimit, value;
        bool stops;
    } cases[] = {
        {2, MATE - 3, true},                            // mate in 2
        {2, MATE - 1, true},                            // mate in 1
        {1, MATE - 3, false},                           // mate in 2 is more than asked
        {3, -MATE + 2, false},                          // being mated
        {3, 250, false},       {3, TBWIN - 10, false},  // a tablebase win is no mate
        {0, MATE - 1, false},                           // no mate asked for: the search runs on
    };
    for (const Case& c : cases) {
        limits.mateLimit = c.mateLimit;
        // The score is looked up at the last finished depth, so it has to be stored under
        // tm.depth.
        tm.values[tm.depth] = c.value;
        EXPECT_EQ(terminateSearchEarly(thread), c.stops) << c.mateLimit << " " << c.value;
    }
    delete thread;
}

}  // namespace
