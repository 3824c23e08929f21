#pragma once
// One search: prepares the threads, runs thread 0 here and the others on
// worker threads, and returns thread 0's move; on each thread, iterative
// deepening with aspiration windows, and the "info" reports.
#include <cstddef>
#include <cstdint>

#include "board/board.h"
#include "eval/wdlmodel.h"
#include "platform/waits.h"
#include "search/thread.h"

// Advanced by every search once it has cleared ABORT_SIGNAL, so that the
// command loop can wait until a "stop" can no longer be lost.
extern WaitableCount& SEARCHES_STARTED;

void newSearchThreadPool(SearchThread* threads, const Board* board, SearchLimits* limits, TimeManager* tm);
void getBestMove(SearchThread* threads, Board* board, SearchLimits* limits, Move* best, Move* ponder);

// Iterative deepening (deepening.cpp).
void iterativeDeepening(SearchThread* thread);
int aspirationWindow(SearchThread* thread);
void uciReport(SearchThread* threads, int alpha, int beta, int value);
// The last lines of an interrupted search: its last completed depth's lines
// with the final node count and time.
void uciFinalReport(SearchThread* threads);
// The "wdl W D L " field of an info line, with its trailing blank.
void writeWdlField(char* text, size_t size, WdlRates rates);
