/*
 * Turns a search's limits into time budgets, rescales the ideal one after completed depths and
 * answers the stop tests. Times are milliseconds held as doubles, measured from startTime, which
 * nothing here sets, so it must be in place before any stop test runs. initTimeManagment writes
 * the budgets first; updateTimeManagment then changes idealUsage in place, so its factors add up
 * over the depths.
 */
#include "search/timeman.h"

#include <algorithm>
#include <chrono>

#include "search/params.h"
#include "search/settings.h"
#include "search/thread.h"

double getRealTime() {
    using namespace std::chrono;
    // The steady clock never jumps when the system time is set, but its epoch is arbitrary, so
    // only differences between two readings mean anything.
    return double(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

double elapsedTime(const TimeManager* tm) { return getRealTime() - tm->startTime; }

void initTimeManagment(TimeManager* tm, const SearchLimits* limits) {
    if (limits->byTimeControl) {
        double left = limits->timeLeft - MoveOverhead;
        double inc = limits->increment;
        double mtg = limits->movesToGo;
        // Zero moves to go still takes this branch; the added constants keep the divisors above
        // zero, so mtg = 0 divides by 5, 7 and 10.
        if (mtg >= 0) {
            tm->idealUsage = TimeMtgIdealPercent / 100.0 * left / (mtg + 5) + inc;
            tm->maxAlloc = TimeMtgMaxAllocPercent / 100.0 * left / (mtg + 7) + inc;
            tm->maxUsage = inc + TimeMtgHardPercent / 100.0 * left / (mtg + 10);
        } else {
            // Sudden death or increment only: budget from a virtual horizon of moves.
            double total = double(TimeIncrementWeight) * inc + left;
            tm->idealUsage = TimeIdealPercent / 100.0 * total / TimeHorizon;
            tm->maxAlloc = TimeMaxAllocPercent / 100.0 * total / TimeHorizon;
            tm->maxUsage = TimeHardPercent / 100.0 * total / TimeHorizon;
        }
        // A large increment can push a budget past the clock: with left = 100 and inc = 2000 each
        // would exceed 2000, and is cut to 100.
        tm->idealUsage = std::min(tm->idealUsage, left);
        tm->maxAlloc = std::min(tm->maxAlloc, left);
        tm->maxUsage = std::min(tm->maxUsage, left);
    }
    // Comes last so that a fixed move time replaces clock budgets when both are set.
    if (limits->byMoveTime) tm->idealUsage = tm->maxAlloc = tm->maxUsage = limits->moveTime;
}

void updateTimeManagment(TimeManager* tm, int depth) {
    if (depth < 4) return;
    int cur = tm->values[depth], last = tm->values[depth - 1];

    // Spend more when the score drops, a little more when it jumps up.
    const double drop = TimeScoreDropFactor / 1000.0;
    // The tests stack: a fall of more than four margins passes all three and multiplies by drop
    // cubed.
    if (last > cur + TimeScoreDropMargin) tm->idealUsage *= drop;
    if (last > cur + 2 * TimeScoreDropMargin) tm->idealUsage *= drop;
    if (last > cur + 4 * TimeScoreDropMargin) tm->idealUsage *= drop;
    if (cur > last + TimeScoreJumpMargin) tm->idealUsage *= TimeScoreJumpFactor / 1000.0;
    if (cur > last + 2 * TimeScoreJumpMargin) tm->idealUsage *= TimeScoreBigJumpFactor / 1000.0;

    // Decay runs before the reset, so a new best move leaves the full TimeStabilityMoves, not one
    // less.
    tm->pvStability = std::max(tm->pvStability - 1, 0);
    if (tm->bestMoves[depth] != tm->bestMoves[depth - 1]) tm->pvStability = TimeStabilityMoves;
}

bool terminateTimeManagment(const TimeManager* tm) {
    double cutoff = std::min(tm->idealUsage * (1.0 + TimeStabilityFactor / 1000.0 * tm->pvStability), tm->maxAlloc);
    return elapsedTime(tm) > cutoff;
}

bool terminateSearchEarly(const SearchThread* thread) {
    const TimeManager* tm = thread->tm;
    const SearchLimits* limits = thread->limits;
    // Pondering overrides every limit below, node and depth limits included.
    if (IS_PONDERING.load(std::memory_order_relaxed)) return false;
    if (limits->nodeLimit && nodesSearchedThreadPool(thread->threads) >= limits->nodeLimit) return true;
    if (limits->softNodeLimit && nodesSearchedThreadPool(thread->threads) >= limits->softNodeLimit) return true;
    if (limits->byTimeControl && (terminateTimeManagment(tm) || elapsedTime(tm) > tm->maxUsage)) return true;
    if (limits->byMoveTime && elapsedTime(tm) > limits->moveTime) return true;
    if (limits->byDepth && limits->depthLimit <= tm->depth) return true;
    int value = tm->values[tm->depth];
    if (limits->mateLimit && value >= MATE_IN_MAX && movesToMate(value) <= limits->mateLimit) return true;
    return false;
}

bool timeLimitReached(const TimeManager* tm, const SearchLimits* limits) {
    return (limits->byTimeControl || limits->byMoveTime) && elapsedTime(tm) >= tm->maxUsage &&
           !IS_PONDERING.load(std::memory_order_relaxed);
}
