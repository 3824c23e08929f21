#pragma once
// The engine's use of the Syzygy prober: loading, the in-search WDL probe
// and the root DTZ probe.
#include "board/board.h"
#include "core/move.h"
#include "tablebases/prober.h"
#include "tt/transposition.h"

// The probe settings, set by the UCI layer's options and read by the probes.
extern int TB_PROBE_DEPTH;   // SyzygyProbeDepth
extern int TB_PROBE_LIMIT;   // tables with more men are not probed
extern int TB_50_MOVE_RULE;  // 0: cursed wins and blessed losses count as wins and losses

// Largest number of men covered by loaded tables; 0 means tablebases are off.
extern int TB_LARGEST;

// Releases any loaded set and loads the directories in value (unless it is
// empty or "<empty>"), printing the "info string Found ..." summary.
void tablebasesSetPath(const char* value);

TbPosition tbPositionFromBoard(const Board* board, int rule50);

// In-search probe at a node of the given depth: WDL code 0..4, or
// TB_RESULT_FAILED when the node may not be probed or no table answers.
// Without Syzygy50MoveRule cursed wins and blessed losses come back as
// wins and losses.
unsigned tablebasesProbeWDL(const Board* board, int depth);

// Search value and bound of a WDL code at height: a loss is an upper bound
// near -TBWIN, a win a lower bound near TBWIN, and the three results that
// the fifty-move rule draws score exactly 0.
struct TablebaseScore {
    int value;
    Bound bound;
};
TablebaseScore tablebaseScore(unsigned code, int height);

// What the tables say about a root position, for the driver to apply.
struct TablebaseRoot {
    Move best;     // the tables' choice
    Move reply;    // the tables' answer to best; MOVE_NONE when they give none
    unsigned wdl;  // the WDL code best keeps, from the root side's view
    int keepingCount;
    Move keeping[MOVE_LIST_SIZE];  // every move that keeps that result, best among them
};

// Root probe before the search: false when the position may not be probed
// (castling rights, more men than the tables or SyzygyProbeLimit) or a
// table is missing.
bool tablebasesProbeRoot(const Board* board, TablebaseRoot* root);
