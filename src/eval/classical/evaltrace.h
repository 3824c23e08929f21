#pragma once
// A breakdown of one evaluation by term, filled by the driver when asked for.
#include "eval/score.h"

enum EvalTerm {
    TERM_MATERIAL,
    TERM_PAWNS,
    TERM_PK_NETWORK,
    TERM_KNIGHTS,
    TERM_BISHOPS,
    TERM_ROOKS,
    TERM_QUEENS,
    TERM_KINGS,
    TERM_PASSED,
    TERM_THREATS,
    TERM_SPACE,
    TERM_CLOSEDNESS,
    TERM_CONTEMPT,
    TERM_ENDGAME_NETWORK,
    TERM_COMPLEXITY,
    TERM_COUNT
};

extern const char* const EvalTermNames[TERM_COUNT];

struct EvalTrace {
    bool perColour[TERM_COUNT];  // computed for White and Black separately
    PackedScore byColour[TERM_COUNT][2];
    PackedScore total[TERM_COUNT];  // what the evaluation adds, White's view
    int phase;                      // 0..24 before scaling to 256
    int scaleFactor;                // out of 128
    int whiteView;                  // blended, before the tempo bonus
    int sideToMove;                 // the value evaluateBoard returns
};

void traceColours(EvalTrace* trace, EvalTerm term, PackedScore white, PackedScore black);
void traceTotal(EvalTrace* trace, EvalTerm term, PackedScore total);

// Prints the breakdown as a table, one row per term.
void printEvalTrace(const EvalTrace* trace);
