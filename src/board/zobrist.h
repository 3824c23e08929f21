#pragma once
// Zobrist keys; the generator and draw order are fixed so keys are stable.
#include "core/types.h"

extern uint64_t ZobristKeys[32][64];
extern uint64_t ZobristEnpassKeys[8];
extern uint64_t ZobristCastleKeys[64];
extern uint64_t ZobristTurnKey;

uint64_t rand64();
void initZobrist();
