#include "uci/settings.h"

#include "search/waits.h"

int MoveOverhead = 100;
int ContemptDrawPenalty = 0;
int ContemptComplexity = 0;
int TB_PROBE_DEPTH = 0;
int ANALYSISMODE = 0;
int SHOW_WDL = 0;
int TB_PROBE_LIMIT = 6;
int TB_50_MOVE_RULE = 1;

std::atomic<int> IS_PONDERING{0};
std::atomic<int> ABORT_SIGNAL{0};

// Never destroyed: a go thread may still release it while the program ends.
Gate& READYLOCK = *new Gate;
