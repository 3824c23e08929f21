#pragma once
// What one search is asked to do: clock, fixed time or depth, infinite
// analysis, the number of lines and restrictions of the root moves.
#include "board/move.h"

struct SearchLimits {
    double startTime;  // milliseconds, when the go thread started
    double timeLeft;
    double increment;
    double movesToGo;  // -1 when not given
    double moveTime;
    bool infinite;
    bool byMoveTime;
    bool byTimeControl;
    bool byDepth;
    bool bySearchMoves;
    int depthLimit;
    int multiPV;
    Move searchMoves[MOVE_LIST_SIZE];    // unused entries are MOVE_NONE
    Move excludedMoves[MOVE_LIST_SIZE];  // written only by the root tablebase probe
    uint64_t nodeLimit;                  // nodes of all threads together; 0 when not given
};
