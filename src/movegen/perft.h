#pragma once
#include <atomic>

#include "board/board.h"

// Leaves of the legal move tree of the given depth; 1 for depth 0. When stop
// is given and becomes set, returns early with a partial count.
uint64_t perft(Board* board, int depth, const std::atomic<int>* stop = nullptr);
