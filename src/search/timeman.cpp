#include "search/timeman.h"

#include <algorithm>
#include <chrono>

#include "search/settings.h"
#include "search/thread.h"

double getRealTime() {
    using namespace std::chrono;
    return double(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

double elapsedTime(const TimeManager* tm) { return getRealTime() - tm->startTime; }

void initTimeManagment(TimeManager* tm, const SearchLimits* limits) {
    if (limits->byTimeControl) {
        double left = limits->timeLeft - MoveOverhead;
        double inc = limits->increment;
        double mtg = limits->movesToGo;
        if (mtg >= 0) {
            tm->idealUsage = 0.67 * left / (mtg + 5) + inc;
            tm->maxAlloc = 4.0 * left / (mtg + 7) + inc;
            tm->maxUsage = inc + 10.0 * left / (mtg + 10);
        } else {
            // Sudden death or increment only: budget from a virtual 50-move horizon.
            double total = 25.0 * inc + left;
            tm->idealUsage = 0.9 * total / 50;
            tm->maxAlloc = 5.0 * total / 50;
            tm->maxUsage = 10.0 * total / 50;
        }
        tm->idealUsage = std::min(tm->idealUsage, left);
        tm->maxAlloc = std::min(tm->maxAlloc, left);
        tm->maxUsage = std::min(tm->maxUsage, left);
    }
    if (limits->byMoveTime) tm->idealUsage = tm->maxAlloc = tm->maxUsage = limits->moveTime;
}

void updateTimeManagment(TimeManager* tm, int depth) {
    if (depth < 4) return;
    int cur = tm->values[depth], last = tm->values[depth - 1];

    // Spend more when the score drops, a little more when it jumps up.
    if (last > cur + 10) tm->idealUsage *= 1.05;
    if (last > cur + 20) tm->idealUsage *= 1.05;
    if (last > cur + 40) tm->idealUsage *= 1.05;
    if (cur > last + 15) tm->idealUsage *= 1.025;
    if (cur > last + 30) tm->idealUsage *= 1.05;

    tm->pvStability = std::max(tm->pvStability - 1, 0);
    if (tm->bestMoves[depth] != tm->bestMoves[depth - 1]) tm->pvStability = 9;
}

bool terminateTimeManagment(const TimeManager* tm) {
    double cutoff = std::min(tm->idealUsage * (1.0 + 0.105 * tm->pvStability), tm->maxAlloc);
    return elapsedTime(tm) > cutoff;
}

bool terminateSearchEarly(const SearchThread* thread) {
    const TimeManager* tm = thread->tm;
    const SearchLimits* limits = thread->limits;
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
