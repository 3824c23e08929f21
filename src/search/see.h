#pragma once
// Static exchange evaluation: whether a move, followed by the best series
// of recaptures on its target square, gains at least a threshold.
#include "board/board.h"
#include "core/move.h"

// Indexed by piece type; slots 6 and 7 let the empty code (26 / 4) read 0.
extern const int SEEPieceValues[8];

bool staticExchangeEvaluation(const Board* board, Move move, int threshold);
// The largest material swing one move can bring: the opponent's best piece
// plus a promotion when the side to move has a pawn on its seventh rank.
int moveBestCaseValue(const Board* board);
