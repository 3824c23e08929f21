#pragma once
#include "board/board.h"

// Leaves of the legal move tree of the given depth; 1 for depth 0.
uint64_t perft(Board* board, int depth);
