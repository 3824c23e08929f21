#pragma once
// One search: prepares the threads, runs thread 0 here and the others on
// worker threads, and returns thread 0's move.
#include <cstdint>

#include "board/board.h"
#include "search/limits.h"
#include "search/thread.h"
#include "search/threadpool.h"
#include "search/waits.h"

// Advanced by every search once it has cleared ABORT_SIGNAL, so that the
// command loop can wait until a "stop" can no longer be lost.
extern WaitableCount& SEARCHES_STARTED;

void newSearchThreadPool(SearchThread* threads, const Board* board, SearchLimits* limits, TimeManager* tm);
void getBestMove(SearchThread* threads, Board* board, SearchLimits* limits, Move* best, Move* ponder);
