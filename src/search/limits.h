#pragma once
// What one search is asked to do: clock, fixed time or depth, infinite
// analysis, a mate to find, the number of lines and restrictions of the root moves.
#include "core/move.h"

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
    uint64_t softNodeLimit;              // no new iteration once this many nodes are searched; 0 for none
    int mateLimit;                       // go mate: stop once mate in this many moves is proven; 0 when not given
    int strengthElo;                     // play at this Elo; 0 for full strength
    uint64_t strengthSeed;               // the random choice of a limited strength
};

// Moves until mate for the side to move, from a winning mate value (as "score mate" reports it).
inline int movesToMate(int value) { return (MATE - value + 1) / 2; }
