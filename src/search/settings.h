#pragma once
// The search's process-wide settings and flags: set by the UCI layer (its
// option table and commands), read directly by the search threads.
//
// Naming: a variable that holds a UCI option's value under that option's own
// name keeps the option's spelling (MoveOverhead); every other process-wide
// flag or setting is upper snake case (ABORT_SIGNAL, TB_PROBE_DEPTH).
#include <atomic>

extern int MoveOverhead;
extern int ContemptDrawPenalty;
extern int ContemptComplexity;
extern int ANALYSISMODE;  // AnalysisMode, UCI_AnalyseMode
extern int SHOW_WDL;      // UCI_ShowWDL: info lines with a score carry "wdl W D L"

extern std::atomic<int> IS_PONDERING;
extern std::atomic<int> ABORT_SIGNAL;
