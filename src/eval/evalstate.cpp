/*
 * Drops what an earlier search left behind and can no longer be reused.
 */
#include "eval/evalstate.h"

#include <cstring>

void beginEvaluations(EvalState* state, PackedScore contempt) {
    nnueMarkStale(&state->nnueStack[0]);
    nnueResetCache(&state->nnueCache);
    // The pawn and king cache survives in either case, since its scores leave the contempt out.
    if (state->contempt == contempt) return;
    state->contempt = contempt;
    std::memset(state->evalCache, 0, sizeof state->evalCache);
}
