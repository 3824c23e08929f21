#pragma once
// Pseudo-legal generators for noisy and quiet moves, legal move lists and
// the pseudo-legality test for moves taken from elsewhere.
#include "board/board.h"
#include "core/move.h"

int genAllNoisyMoves(const Board* board, Move* moves);
int genAllQuietMoves(const Board* board, Move* moves);
int genAllLegalMoves(Board* board, Move* moves);
int moveIsPseudoLegal(const Board* board, Move move);
// A capture, an en-passant capture or a promotion.
bool moveIsTactical(const Board* board, Move move);
