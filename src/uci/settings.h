#pragma once
// Process-wide option values and the flags shared with the search threads.
#include <atomic>

struct Gate;  // search/waits.h

extern int MoveOverhead;
extern int ContemptDrawPenalty;
extern int ContemptComplexity;
extern int TB_PROBE_DEPTH;
extern int ANALYSISMODE;
extern int SHOW_WDL;         // UCI_ShowWDL: info lines with a score carry "wdl W D L"
extern int TB_PROBE_LIMIT;   // tables with more men are not probed
extern int TB_50_MOVE_RULE;  // 0: cursed wins and blessed losses count as wins and losses

extern std::atomic<int> IS_PONDERING;
extern std::atomic<int> ABORT_SIGNAL;

// Taken by one thread and released by another (the go thread), so a gate
// rather than a mutex.
extern Gate& READYLOCK;
