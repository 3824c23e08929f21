/*
 * Records the terms of one evaluation in a trace and prints them as a table, midgame beside
 * endgame. A recorder fills one row per call, while the printer walks every row and then the
 * summary, so all terms, the phase, the scale and both final values must be set before printing.
 */
#include <cstdio>

#include "eval/classical/evaltrace.h"

// The order must match EvalTerm, because the printer indexes this array with the term's number.
const char* const EvalTermNames[TERM_COUNT] = {
    "Material", "Pawns",   "PK network", "Knights",    "Bishops",  "Rooks",           "Queens",     "Kings",
    "Passed",   "Threats", "Space",      "Closedness", "Contempt", "Endgame network", "Complexity",
};

void traceColours(EvalTrace* trace, EvalTerm term, PackedScore white, PackedScore black) {
    trace->perColour[term] = true;
    trace->byColour[term][0] = white;
    trace->byColour[term][1] = black;
    trace->total[term] = white - black;
}

void traceTotal(EvalTrace* trace, EvalTerm term, PackedScore total) {
    // A false flag makes the printer show dashes, so the stale byColour entries are never read.
    trace->perColour[term] = false;
    trace->total[term] = total;
}

static void printPair(PackedScore score) { std::printf("%10d%10d |", midgameOf(score), endgameOf(score)); }

void printEvalTrace(const EvalTrace* trace) {
    std::printf("%-16s|%10s%10s |%10s%10s |%10s%10s\n", "Term", "White MG", "White EG", "Black MG", "Black EG",
                "Total MG", "Total EG");
    for (int term = 0; term < TERM_COUNT; term++) {
        std::printf("%-16s|", EvalTermNames[term]);
        if (trace->perColour[term]) {
            printPair(trace->byColour[term][0]);
            printPair(trace->byColour[term][1]);
        } else std::printf("%10s%10s |%10s%10s |", "--", "--", "--", "--");
        std::printf("%10d%10d\n", midgameOf(trace->total[term]), endgameOf(trace->total[term]));
    }
    std::printf("Phase %d/24, scale %d/128\n", trace->phase, trace->scaleFactor);
    std::printf("Evaluation: %d (White's view, blended), %d (side to move, with tempo)\n", trace->whiteView,
                trace->sideToMove);
}
