#pragma once
// Time budgets of one search, their adjustment after every completed depth,
// and the stop tests. The record also keeps thread 0's per-depth results.
#include "core/move.h"
#include "core/types.h"
#include "search/thread.h"

struct TimeManager {
    int depth;  // last depth completed by thread 0
    int values[MAX_PLY];
    Move bestMoves[MAX_PLY];
    Move ponderMoves[MAX_PLY];
    // Every MultiPV line of that depth, best first: its value, first move and
    // reply (the whole lines are in the pool's RootLines).
    int lineValues[MOVE_LIST_SIZE];
    Move lineMoves[MOVE_LIST_SIZE];
    Move linePonders[MOVE_LIST_SIZE];
    double startTime;
    double idealUsage;  // no new depth after this, before stability scaling
    double maxAlloc;    // cap of the scaled ideal time
    double maxUsage;    // the search is aborted at this time
    int pvStability;    // TimeStabilityMoves right after the best move changed, down to 0
};

double getRealTime();
double elapsedTime(const TimeManager* tm);

void initTimeManagment(TimeManager* tm, const SearchLimits* limits);
void updateTimeManagment(TimeManager* tm, int depth);
bool terminateTimeManagment(const TimeManager* tm);
bool terminateSearchEarly(const SearchThread* thread);

// The test made inside a depth: past the hard limit of a timed search.
bool timeLimitReached(const TimeManager* tm, const SearchLimits* limits);
