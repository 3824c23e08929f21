#pragma once
// Move-ordering knowledge each search thread gathers for itself: killers,
// counter moves, and the butterfly, continuation and capture histories.
#include "search/thread.h"

// Killers at the current height, and the counter move to the opponent's
// last move (MOVE_NONE after a null move or at the root).
void getRefutationMoves(const SearchThread* thread, Move* killer1, Move* killer2, Move* counter);

// Butterfly plus the two continuation entries of a quiet move, which are
// also returned on their own (0 when their earlier move is missing).
int getHistory(const SearchThread* thread, Move move, int* cmhist, int* fmhist);
// Capture history of a noisy move, plus 64000 for a queen promotion.
int getCaptureHistory(const SearchThread* thread, Move move);

// The same lookups for a list of moves: scores[i] for moves[i].
void getHistoryScores(const SearchThread* thread, const Move* moves, int* scores, int count);
void getCaptureHistories(const SearchThread* thread, const Move* moves, int* scores, int count);

// After a fail high by a quiet move: quiets holds the quiet moves searched,
// in order, the best one last.
void updateHistoryHeuristics(SearchThread* thread, const Move* quiets, int quietCount, int depth);
void updateKillerMoves(SearchThread* thread, Move move);
// After every fail high: rewards the best noisy move, penalises the others.
void updateCaptureHistories(SearchThread* thread, Move best, const Move* tacticals, int tacticalCount, int depth);
