#pragma once
// The material and piece-square value of every piece code on every square,
// packed midgame/endgame; the board keeps the sum over its pieces in
// psqtmat. The evaluation fills the table at start-up (initEval); rows of
// codes that are no piece stay zero.
#include "core/types.h"

extern int PSQT[PIECE_CODES][64];
