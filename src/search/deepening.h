#pragma once
// Iterative deepening with aspiration windows, and the "info" reports.
#include <cstddef>

#include "eval/wdlmodel.h"
#include "search/thread.h"

void iterativeDeepening(SearchThread* thread);
int aspirationWindow(SearchThread* thread);
void uciReport(SearchThread* threads, int alpha, int beta, int value);
// The last line of an interrupted search: its last completed depth with the
// final node count and time.
void uciFinalReport(SearchThread* threads);
// The "wdl W D L " field of an info line, with its trailing blank.
void writeWdlField(char* text, size_t size, WdlRates rates);
