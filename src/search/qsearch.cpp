// Quiescence search: stand pat or resolve captures and promotions.
#include <algorithm>

#include "board/draw.h"
#include "eval/evaluate.h"
#include "search/movepicker.h"
#include "search/node.h"
#include "search/qsearch.h"
#include "search/see.h"
#include "search/movewrappers.h"
#include "tt/transposition.h"

// Returns a fail-soft value from the side to move's view, which may lie outside alpha and beta.
// The line in pv stays empty unless a capture or promotion raises alpha.
int qsearch(SearchThread* thread, PrincipalVariation* pv, int alpha, int beta) {
    Board* const board = &thread->board;
    const int height = thread->height;

    prefetchTTEntry(board->hash);
    pv->length = 0;
    thread->seldepth = std::max(thread->seldepth, height);
    if (nodeMustStop(thread)) return 0;

    if (boardIsDrawn(board, height)) return drawScore(thread);
    if (height >= MAX_PLY) return staticEval(thread, board);

    // Any table entry is deep enough here; only its bound matters.
    Move ttMove;
    int ttValue, ttEval = VALUE_NONE, ttDepth, ttBound;
    bool ttHit = getTTEntry(board->hash, height, &ttMove, &ttValue, &ttEval, &ttDepth, &ttBound);
    if (ttHit && (ttBound == BOUND_EXACT || (ttBound == BOUND_LOWER && ttValue >= beta) ||
                  (ttBound == BOUND_UPPER && ttValue <= alpha)))
        return ttValue;

    const int eval = ttHit && ttEval != VALUE_NONE ? ttEval : staticEval(thread, board);
    // Recorded before any child runs, since later plies compare with it.
    thread->evalStack[height] = eval;
    int best = eval;

    // Standing pat: the side to move may decline every capture, so eval is a floor for both best
    // and alpha.
    alpha = std::max(alpha, eval);
    if (alpha >= beta) return eval;

    // Not even winning the opponent's best piece (and promoting) reaches alpha.
    if (eval + std::max(150, moveBestCaseValue(board)) < alpha) return eval;

    MovePicker picker;
    // A move must win enough to bring eval within 110 of alpha. With eval 100 and alpha 300 the
    // threshold is 90; with alpha equal to eval it is 1, which leaves out even trades.
    initNoisyMovePicker(&picker, thread, std::max(1, alpha - eval - 110));
    PrincipalVariation childPV;
    Move move;
    while ((move = selectNextMove(&picker, board, 1)) != MOVE_NONE) {
        if (!apply(thread, board, move)) continue;
        int value = -qsearch(thread, &childPV, -beta, -alpha);
        revert(thread, board, move);
        // An aborted child returns a meaningless 0, so its value is dropped, but after the revert,
        // which keeps the board right while the recursion unwinds.
        if (thread->aborted) return 0;

        if (value > best) {
            best = value;
            if (value > alpha) {
                alpha = value;
                appendToPV(pv, move, &childPV);
            }
        }
        if (alpha >= beta) break;
    }
    return best;
}
