#pragma once
// The engine's use of the Syzygy prober: loading, the in-search WDL probe
// and the root DTZ probe.
#include "board/board.h"
#include "search/limits.h"
#include "tablebases/tbprobe.h"
#include "tablebases/tbtypes.h"
#include "tt/transposition.h"

// Largest number of men covered by loaded tables; 0 means tablebases are off.
extern int TB_LARGEST;

// Releases any loaded set and loads the directories in value (unless it is
// empty or "<empty>"), printing the "info string Found ..." summary.
void tablebasesSetPath(const char* value);

TbPosition tbPositionFromBoard(const Board* board, int rule50);

// In-search probe at a node of the given depth: WDL code 0..4, or
// TB_RESULT_FAILED when the node may not be probed or no table answers.
unsigned tablebasesProbeWDL(const Board* board, int depth);

// Search value and bound of a WDL code at height: a loss is an upper bound
// near -TBWIN, a win a lower bound near TBWIN, and the three results that
// the fifty-move rule draws score exactly 0.
struct TablebaseScore {
    int value;
    Bound bound;
};
TablebaseScore tablebaseScore(unsigned code, int height);

// Root probe before the search. Returns true with *best set (and *ponder
// MOVE_NONE) when the tables settle the move outside analysis mode; in
// analysis mode marks the moves that change the result in excludedMoves.
bool tablebasesProbeDTZ(const Board* board, SearchLimits* limits, Move* best, Move* ponder);
