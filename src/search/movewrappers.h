#pragma once
// Making and taking back moves in the search, with the per-height stacks of
// the thread kept in step with its board.
#include "search/thread.h"

// Makes a pseudo-legal move; returns false, with everything restored, when it
// leaves the mover's king attacked.
bool apply(SearchThread* thread, Board* board, Move move);
// Makes a move already known to be legal.
void applyLegal(SearchThread* thread, Board* board, Move move);
// Passes the turn; only when the side to move is not in check.
void applyNullMove(SearchThread* thread, Board* board);
// Takes back the latest apply, applyLegal or applyNullMove.
void revert(SearchThread* thread, Board* board, Move move);
void revertNullMove(SearchThread* thread, Board* board);
