// Fail-soft principal variation search with table cutoffs, pruning,
// reductions and extensions.
#include "search/search.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "board/board.h"
#include "eval/evaluate.h"
#include "movegen/movegen.h"
#include "search/history.h"
#include "search/movepicker.h"
#include "search/node.h"
#include "search/params.h"
#include "search/settings.h"
#include "search/thread.h"
#include "search/timeman.h"
#include "tablebases/tablebases.h"
#include "tt/transposition.h"

// Scores a position by recursive negamax: each node tries table and tablebase answers, then
// whole-node pruning, then its moves one by one, and passes leaves that are not in check to the
// capture-only search. The board, height, evaluation stack, killers and histories live in the
// thread record, so each move made must be taken back before a node returns. Once the thread is
// marked aborted, returned values mean nothing and callers must test the flag before using them.
// initSearch must run first, or the reduction table holds only zeros.
int LMRTable[64][64];

namespace {

// Quiet moves searched before the rest are pruned, by improving and depth.
constexpr int LATE_MOVE_PRUNING_DEPTH = 8;
// The first row is for positions that are not improving. At depth 3 the sixth quiet move seen
// stops the later ones, or the eleventh when improving. Entry 0 serves nodes in check with no
// depth left, where d is 0.
constexpr int LateMovePruningCounts[2][LATE_MOVE_PRUNING_DEPTH + 1] = {
    {0, 3, 4, 6, 10, 14, 19, 25, 31},
    {0, 5, 7, 11, 17, 26, 36, 48, 63},
};

// The parameter pairs that differ when the evaluation improves.
constexpr int byImproving(int improving, int otherwise, int whenImproving) {
    // The value for the improving case comes last, the reverse of the usual order of a
    // conditional's branches.
    return improving ? whenImproving : otherwise;
}

constexpr double CURRMOVE_REPORT_DELAY = 2500;

bool listHasMove(const Move* list, Move move) {
    if (move == MOVE_NONE) return false;
    for (int i = 0; i < MOVE_LIST_SIZE; i++)
        if (list[i] == move) return true;
    return false;
}

// Root moves that this iteration must not search (again).
bool rootMoveFiltered(const SearchThread* thread, Move move) {
    for (int line = 0; line < thread->multiPV; line++)
        if (thread->bestMoves[line] == move) return true;
    if (listHasMove(thread->limits->excludedMoves, move)) return true;
    return thread->limits->bySearchMoves && !listHasMove(thread->limits->searchMoves, move);
}

void uciReportCurrentMove(const SearchThread* thread, Move move, int played) {
    char text[8];
    moveToString(move, text, thread->board.chess960);
    // The earlier lines' moves were filtered out before being counted, so they are added back: the
    // first move played on line index 2 is reported as number 3.
    std::printf("info depth %d currmove %s currmovenumber %d\n", thread->depth, text, played + thread->multiPV);
    std::fflush(stdout);
}

enum SingularResult { NOT_SINGULAR, SINGULAR, MULTI_CUT };

// With the table move made: is it the only move to reach rBeta? Leaves the
// table move made, except on a multi-cut, where the node is already refuted.
SingularResult singularity(SearchThread* thread, Move ttMove, int ttValue, int d, int beta, int* cutValue) {
    Board* board = &thread->board;
    // The bar sits below the table value by a margin that grows with depth, and is held at -MATE
    // or above.
    int rBeta = std::max(ttValue - d * SingularMargin / 8, -MATE);
    // The alternatives are moves of this node, so the table move has to come off the board before
    // they are generated and tried.
    revert(thread, board, ttMove);

    MovePicker picker;
    PrincipalVariation childPV;
    initSingularMovePicker(&picker, thread, ttMove);
    // If there is no other legal move, value stays at -MATE, which cannot exceed rBeta, so the
    // table move counts as singular.
    int value = -MATE, triedNoisy = 0, triedQuiet = 0, skipQuiets = 0;
    Move move, beater = MOVE_NONE;
    while ((move = selectNextMove(&picker, board, skipQuiets)) != MOVE_NONE) {
        bool quiet = !moveIsTactical(board, move);
        if (!apply(thread, board, move)) continue;
        // The one-point window only asks whether the move scores above rBeta, at about half depth:
        // d = 10 gives 4.
        value = -search(thread, &childPV, -rBeta - 1, -rBeta, d / 2 - 1);
        revert(thread, board, move);
        if (thread->aborted) break;
        if (value > rBeta) {
            // Only a quiet move is remembered, because it may become a killer below.
            beater = quiet ? move : MOVE_NONE;
            break;
        }
        quiet ? triedQuiet++ : triedNoisy++;
        skipQuiets = triedQuiet > SingularQuietCount;
        // Once both counts pass their limits, the untried moves are taken as failing too. Passing
        // the quiet limit alone just skips further quiet moves.
        if (triedNoisy > SingularNoisyCount && triedQuiet > SingularQuietCount) break;
    }

    // Another move beats beta at reduced depth: the node fails high anyway.
    // The killer belongs to this node's height, so it is kept before the
    // table move is made again.
    if (!thread->aborted && value > rBeta && rBeta >= beta) {
        if (beater != MOVE_NONE) updateKillerMoves(thread, beater);
        *cutValue = rBeta;
        return MULTI_CUT;
    }
    // Restores the state the caller expects. This also happens after an abort, so the caller then
    // has one move to take back.
    applyLegal(thread, board, ttMove);
    return value <= rBeta ? SINGULAR : NOT_SINGULAR;
}

}  // namespace

void initSearch() {
    const double base = LmrBase / 100.0, divisor = LmrDivisor / 100.0;
    // Both loops start at 1 because the logarithm of 0 is not finite. Row and column 0 keep their
    // static zero.
    for (int d = 1; d < 64; d++)
        for (int p = 1; p < 64; p++) LMRTable[d][p] = int(base + std::log(double(d)) * std::log(double(p)) / divisor);
}

int search(SearchThread* thread, PrincipalVariation* pv, int alpha, int beta, int depth) {
    Board* const board = &thread->board;
    // A window one point wide can only answer above or below; a wider one marks a node whose exact
    // score matters.
    const bool pvNode = alpha != beta - 1;
    const bool rootNode = thread->height == 0;
    const bool inCheck = board->kingAttackers != 0;
    const int height = thread->height;

    // A node in check goes on even without depth, since all evasions must be considered. It then
    // works with d = 0, and the check extension gives its children depth 0 rather than -1.
    if (depth <= 0 && !inCheck) return qsearch(thread, pv, alpha, beta);
    const int d = std::max(0, depth);

    pv->length = 0;
    thread->seldepth = rootNode ? 0 : std::max(thread->seldepth, height);
    if (nodeMustStop(thread)) return 0;

    if (!rootNode) {
        if (boardIsDrawn(board, height)) return drawScore(thread);
        // This comes before any move is made, as the undo stack has only MAX_PLY entries.
        if (height >= MAX_PLY) return staticEval(thread, board);
        // Clips the window to the mate scores still reachable. At height 4 the worst is being
        // mated here, -MATE + 4, and the best is mating with the next move, MATE - 5. If an
        // ancestor already has something as good, the window closes.
        int rAlpha = std::max(alpha, -MATE + height);
        int rBeta = std::min(beta, MATE - height - 1);
        if (rAlpha >= rBeta) return rAlpha;
    }

    Move ttMove = MOVE_NONE;
    int ttValue = 0, ttEval = VALUE_NONE, ttDepth = 0, ttBound = 0;
    bool ttHit = getTTEntry(board->hash, height, &ttMove, &ttValue, &ttEval, &ttDepth, &ttBound);
    // The root must produce a move, and a wide-window node with depth left must build its line, so
    // neither is cut off by the table.
    if (ttHit && !rootNode && ttDepth >= d && (depth <= 0 || !pvNode)) {
        if (ttBound == BOUND_EXACT || (ttBound == BOUND_LOWER && ttValue >= beta) ||
            (ttBound == BOUND_UPPER && ttValue <= alpha))
            return ttValue;
    }

    // Tablebases: a won, drawn or lost position ends the node when its bound allows.
    if (!rootNode && TB_LARGEST && board->halfMoveCounter == 0 && !board->castleRooks) {
        unsigned code = tablebasesProbeWDL(board, d);
        if (code != TB_RESULT_FAILED) {
            thread->tbhits.store(thread->tbhits.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
            TablebaseScore tb = tablebaseScore(code, height);
            if (tb.bound == BOUND_EXACT || (tb.bound == BOUND_LOWER && tb.value >= beta) ||
                (tb.bound == BOUND_UPPER && tb.value <= alpha)) {
                // No evaluation has been made yet, so VALUE_NONE is stored; a later visit sees it
                // and computes its own.
                storeTTEntry(board->hash, MOVE_NONE, valueToTT(tb.value, height), VALUE_NONE, d, tb.bound);
                return tb.value;
            }
            // The table's bound describes the table's value: later tests read them as a pair.
            ttBound = tb.bound;
            ttValue = tb.value;
        }
    }

    const int eval = ttHit && ttEval != VALUE_NONE ? ttEval : staticEval(thread, board);
    thread->evalStack[height] = eval;
    // Two plies back the same side was to move, so the two evaluations share a point of view.
    const int improving = height >= 2 && eval > thread->evalStack[height - 2];
    // Killers left at the next height by a cousin's subtree would mislead this node's children, so
    // they start empty and are shared only among siblings.
    thread->histories.killers[height + 1][0] = thread->histories.killers[height + 1][1] = MOVE_NONE;

    PrincipalVariation childPV;
    int value = 0;

    if (!inCheck && !pvNode) {
        // Reverse futility: far above beta with little depth left.
        if (depth <= ReverseFutilityDepth && eval - ReverseFutilityMargin * d > beta) return eval;

        // Null move: if passing still beats beta, a real move will too.
        if (eval >= beta && depth >= NullMoveDepth && thread->moveStack[height - 1] != MOVE_NULL &&
            thread->moveStack[height - 2] != MOVE_NULL && boardHasNonPawnMaterial(board, board->turn) &&
            !(ttHit && (ttBound & BOUND_UPPER) && ttValue < beta)) {
            // The reduction grows with depth and with the lead over beta, the latter up to a cap.
            // If d - R is zero or less, the reply goes straight to the quiescence search.
            int R = NullMoveReductionBase + d / NullMoveDepthDivisor +
                    std::min(NullMoveEvalCap, (eval - beta) / NullMoveEvalDivisor);
            applyNullMove(thread, board);
            value = -search(thread, &childPV, -beta, -beta + 1, d - R);
            revert(thread, board, MOVE_NULL);
            if (thread->aborted) return 0;
            // Returns beta rather than the higher value, because a score reached after a pass,
            // such as a mate, is not proven for a real move.
            if (value >= beta) return beta;
        }
    }

    // ProbCut: a capture that beats beta by a margin at reduced depth.
    if (depth >= ProbCutDepth && !pvNode && std::abs(beta) < MATE_IN_MAX &&
        (eval >= beta || eval + moveBestCaseValue(board) >= beta + ProbCutMargin)) {
        // The raised bar is kept below the mate range, so an ordinary margin never turns into a
        // demand for a mate.
        int rBeta = std::min(beta + ProbCutMargin, MATE_IN_MAX - 1);
        MovePicker picker;
        initNoisyMovePicker(&picker, thread, rBeta - eval);
        Move move;
        while ((move = selectNextMove(&picker, board, 1)) != MOVE_NONE) {
            if (!apply(thread, board, move)) continue;
            if (depth >= ProbCutVerifyDepth) {
                // A depth-1 search weeds out captures that fail quickly before the costlier
                // reduced search is spent on them.
                value = -search(thread, &childPV, -rBeta, -rBeta + 1, 1);
                if (thread->aborted || value < rBeta) {
                    revert(thread, board, move);
                    if (thread->aborted) return 0;
                    continue;
                }
            }
            value = -search(thread, &childPV, -rBeta, -rBeta + 1, d - ProbCutReduction);
            revert(thread, board, move);
            if (thread->aborted) return 0;
            if (value >= rBeta) return value;
        }
    }

    MovePicker picker;
    initMovePicker(&picker, thread, ttMove);
    Move quiets[MOVE_LIST_SIZE], noisys[MOVE_LIST_SIZE];
    int quietCount = 0, noisyCount = 0;
    int best = -MATE, played = 0, quietsSeen = 0, skipQuiets = 0;
    const int oldAlpha = alpha;
    Move bestMove = MOVE_NONE, move;

    while ((move = selectNextMove(&picker, board, skipQuiets)) != MOVE_NONE) {
        // The tests below compare stages with < and >, so they depend on the order of the stage
        // constants.
        const int stage = picker.stage;
        if (rootNode && rootMoveFiltered(thread, move)) continue;

        const bool quiet = !moveIsTactical(board, move);
        int hist, cmhist = 0, fmhist = 0;
        if (quiet) {
            quietsSeen++;
            hist = getHistory(thread, move, &cmhist, &fmhist);
            // Nothing is pruned until some move has avoided a losing mate score. This also means
            // pruning can never leave played at 0, which the mate and stalemate test after the
            // loop relies on.
            if (best > -MATE_IN_MAX) {
                // These stop the later quiet moves; this one is still judged below.
                if (depth <= FutilityPruningDepth) {
                    const int margin = eval + FutilityMargin * d;
                    const int historyLimit =
                        byImproving(improving, FutilityHistoryLimit, FutilityHistoryLimitImproving);
                    if (margin <= alpha && hist < historyLimit) skipQuiets = 1;
                    if (margin + FutilityMarginNoHistory < alpha) skipQuiets = 1;
                }
                if (depth <= LATE_MOVE_PRUNING_DEPTH && quietsSeen >= LateMovePruningCounts[improving][d])
                    skipQuiets = 1;
                if (stage > STAGE_COUNTER_MOVE) {
                    // Estimates the depth this move would get after reduction, so late moves with
                    // poor history are dropped sooner than early ones.
                    int lmrDepth = d - LMRTable[std::min(d, 63)][std::min(played, 63)];
                    if (cmhist < byImproving(improving, CounterMoveHistoryLimit, CounterMoveHistoryLimitImproving) &&
                        lmrDepth <= byImproving(improving, CounterMovePruningDepth, CounterMovePruningDepthImproving))
                        continue;
                    if (fmhist < byImproving(improving, FollowUpMoveHistoryLimit, FollowUpMoveHistoryLimitImproving) &&
                        lmrDepth <= byImproving(improving, FollowUpMovePruningDepth, FollowUpMovePruningDepthImproving))
                        continue;
                }
                if (depth <= SeeQuietDepth && stage > STAGE_GOOD_NOISY &&
                    !staticExchangeEvaluation(board, move, -SeeQuietMargin * d))
                    continue;
            }
        } else {
            hist = getCaptureHistory(thread, move);
            // The tolerated loss grows with the square of depth, against linearly for quiet moves:
            // at depth 3, nine margins instead of three.
            if (depth <= SeeNoisyDepth && best > -MATE_IN_MAX && stage > STAGE_GOOD_NOISY &&
                !staticExchangeEvaluation(board, move, -SeeNoisyMargin * d * d))
                continue;
        }

        if (!apply(thread, board, move)) continue;
        played++;
        // Only moves really made are listed, so pruned and illegal ones do not enter the history
        // updates.
        if (quiet) quiets[quietCount++] = move;
        else noisys[noisyCount++] = move;

        if (rootNode && thread->index == 0 && elapsedTime(thread->tm) > CURRMOVE_REPORT_DELAY)
            uciReportCurrentMove(thread, move, played);

        int ext;
        if (!rootNode && depth >= SingularDepth && move == ttMove && ttDepth >= d - SingularTableDepthMargin &&
            (ttBound & BOUND_LOWER)) {
            int cutValue;
            SingularResult singular = singularity(thread, ttMove, ttValue, d, beta, &cutValue);
            if (thread->aborted) {
                // On an abort the table move is still on the board and must be taken back. A
                // multi-cut has already removed it, hence the plain return below.
                if (singular != MULTI_CUT) revert(thread, board, move);
                return 0;
            }
            if (singular == MULTI_CUT) return cutValue;
            ext = singular == SINGULAR;
        } else {
            ext = inCheck || (quiet && pvNode && cmhist > PvExtensionHistory && fmhist > PvExtensionHistory);
        }
        const int newDepth = d + (rootNode ? 0 : ext);

        // Late-move reductions.
        int R = 1;
        if (played > 1 && depth > 2) {
            if (quiet) {
                R = LMRTable[std::min(d, 63)][std::min(played, 63)];
                R += !pvNode;
                R += !improving;
                // Cancels the extension inside the reduced search; only the full-depth searches
                // that follow gain the extra ply.
                R += ext;
                R += inCheck && thread->pieceStack[height] == KING;
                R -= stage <= STAGE_GENERATE_QUIET;
                // Good history lowers the reduction and bad history raises it, by at most the cap
                // either way.
                R -= std::clamp(hist / LmrHistoryDivisor, -LmrHistoryCap, LmrHistoryCap);
            } else if (hist < LmrNoisyHistoryLimit) {
                R = std::min(LmrNoisyMax, LmrNoisyMax - (hist + LmrNoisyHistoryOffset) / LmrNoisyHistoryDivisor);
            }
            // At least one ply, whatever the parameters, and never into the quiescence search.
            R = std::min(std::max(R, 1), d - 1);
        }

        if (pvNode && played == 1) {
            value = -search(thread, &childPV, -beta, -alpha, newDepth - 1);
        } else {
            if (R > 1) value = -search(thread, &childPV, -alpha - 1, -alpha, newDepth - R);
            // With alpha 20 and beta 60, later moves are first tested on the window 20 to 21. A
            // reduced search that beats 20 is repeated at full depth, and only a move that beats
            // it again, at a wide-window node, is searched on 20 to 60.
            if (!thread->aborted && (R == 1 || value > alpha))
                value = -search(thread, &childPV, -alpha - 1, -alpha, newDepth - 1);
            if (!thread->aborted && pvNode && value > alpha)
                value = -search(thread, &childPV, -beta, -alpha, newDepth - 1);
        }
        // The move is taken back before the abort test, so the board unwinds correctly all the way
        // to the root.
        revert(thread, board, move);
        if (thread->aborted) return 0;

        if (value > best) {
            best = value;
            bestMove = move;
            if (value > alpha) {
                appendToPV(pv, move, &childPV);
                if (value >= beta) break;
                alpha = value;
            }
        }
    }

    // No legal move means mate or stalemate. Adding the height makes a nearer mate score worse for
    // the side that is mated.
    if (played == 0) return inCheck ? -MATE + height : 0;

    int bound;
    if (best >= beta) {
        if (!moveIsTactical(board, bestMove)) updateHistoryHeuristics(thread, quiets, quietCount, d);
        // Runs even when a quiet move caused the cutoff, since the captures tried before it
        // failed.
        updateCaptureHistories(thread, bestMove, noisys, noisyCount, d);
        bound = BOUND_LOWER;
    } else {
        // Compares with the alpha the node began with, because alpha itself has been raised to
        // best by any improving move.
        bound = best > oldAlpha ? BOUND_EXACT : BOUND_UPPER;
    }

    // Later MultiPV lines search a restricted root; their result is not the position's.
    if (rootNode && thread->multiPV > 0) return best;

    prefetchTTEntry(board->hash);
    storeTTEntry(board->hash, bestMove, valueToTT(best, height), eval, d, bound);
    return best;
}

// Quiescence search: stand pat or resolve captures and promotions.
int qsearch(SearchThread* thread, PrincipalVariation* pv, int alpha, int beta) {
    Board* const board = &thread->board;
    const int height = thread->height;

    pv->length = 0;
    thread->seldepth = std::max(thread->seldepth, height);
    if (nodeMustStop(thread)) return 0;

    if (boardIsDrawn(board, height)) return drawScore(thread);
    if (height >= MAX_PLY) return staticEval(thread, board);

    // Any table entry is deep enough here; only its bound matters.
    Move ttMove;
    // Apart from ttEval, these are read only after a table hit.
    int ttValue, ttEval = VALUE_NONE, ttDepth, ttBound;
    bool ttHit = getTTEntry(board->hash, height, &ttMove, &ttValue, &ttEval, &ttDepth, &ttBound);
    if (ttHit && (ttBound == BOUND_EXACT || (ttBound == BOUND_LOWER && ttValue >= beta) ||
                  (ttBound == BOUND_UPPER && ttValue <= alpha)))
        return ttValue;

    const int eval = ttHit && ttEval != VALUE_NONE ? ttEval : staticEval(thread, board);
    thread->evalStack[height] = eval;
    // The side to move may decline every capture, so its evaluation is a floor for the result.
    int best = eval;

    alpha = std::max(alpha, eval);
    if (alpha >= beta) return eval;

    // Not even winning the opponent's best piece (and promoting) reaches alpha.
    if (eval + std::max(QsDeltaMargin, moveBestCaseValue(board)) < alpha) return eval;

    MovePicker picker;
    // The threshold is how far the evaluation falls short of alpha, less a margin, but at least 1.
    initNoisyMovePicker(&picker, thread, std::max(1, alpha - eval - QsSeeMargin));
    PrincipalVariation childPV;
    Move move;
    while ((move = selectNextMove(&picker, board, 1)) != MOVE_NONE) {
        if (!apply(thread, board, move)) continue;
        // No depth is passed: the recursion ends when the picker runs out of moves, a cutoff
        // occurs or MAX_PLY is reached.
        int value = -qsearch(thread, &childPV, -beta, -alpha);
        revert(thread, board, move);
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
    // May lie below the original alpha, and is not written to the table.
    return best;
}
