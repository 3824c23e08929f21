#pragma once
// The static evaluation: terms summed as packed pairs from White's view,
// blended by game phase, scaled in drawish endgames, given the tempo bonus
// and the sign of the side to move.
#include "board/board.h"
#include "eval/evalcache.h"
#include "eval/evaltrace.h"
#include "eval/score.h"

struct SearchThread;

constexpr int Tempo = 20;

// For the side to move, tempo included. Uses and fills the thread's caches.
int evaluateBoard(SearchThread* thread, const Board* board);

// The same evaluation without any cache; records every term in trace unless
// it is null. Returns the side-to-move value, as evaluateBoard would.
int evaluateBoardUncached(const Board* board, PackedScore contempt, EvalTrace* trace);

// 24 with only kings and pawns left, 0 with all pieces (negative with promotions).
int gamePhase(const Board* board);
