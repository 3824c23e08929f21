#include "eval/evalstate.h"

#include <cstring>

void beginEvaluations(EvalState* state, PackedScore contempt) {
    state->nnueStack[0].computed[WHITE] = state->nnueStack[0].computed[BLACK] = false;
    nnueResetCache(&state->nnueCache);
    if (state->contempt == contempt) return;
    state->contempt = contempt;
    std::memset(state->evalCache, 0, sizeof state->evalCache);
}
