#pragma once
// What every node of the principal variation search and of the quiescence
// search shares: counting the node and the stop test, the draw score, the
// static evaluation and building the principal variation.
#include "eval/evaluate.h"
#include "nnue/network.h"
#include "search/settings.h"
#include "search/thread.h"
#include "search/timeman.h"

inline bool abortSearch(SearchThread* thread) {
    thread->aborted = true;
    return true;
}

// Counts one node and tells whether the thread must stop now (stop command,
// time or node limit); once true, stays true for the rest of the search.
inline bool nodeMustStop(SearchThread* thread) {
    uint64_t nodes = thread->nodes.load(std::memory_order_relaxed) + 1;
    thread->nodes.store(nodes, std::memory_order_relaxed);
    if (thread->aborted) return true;

    // Thread 0 always finishes depth 1, so that every search has a move to play.
    bool firstDepth = thread->depth <= 1;
    if (ABORT_SIGNAL.load(std::memory_order_relaxed) && !(firstDepth && thread->index == 0)) return abortSearch(thread);
    if (firstDepth || (nodes & 1023) != 1023) return false;
    if (timeLimitReached(thread->tm, thread->limits)) return abortSearch(thread);
    uint64_t nodeLimit = thread->limits->nodeLimit;
    if (nodeLimit && nodesSearchedThreadPool(thread->threads) >= nodeLimit) return abortSearch(thread);
    return false;
}

// A draw varies by one point with the node counter, so that repetitions are
// not all scored alike.
inline int drawScore(const SearchThread* thread) { return 1 - int(thread->nodes.load(std::memory_order_relaxed) & 2); }

// The static evaluation of the thread's board. Right after a null move the
// hand-tuned value is the one recorded a ply earlier with the turn passed:
// the same terms, the tempo on the other side.
inline int staticEval(SearchThread* thread, const Board* board) {
    const int height = thread->height;
    if (!USE_NNUE && thread->moveStack[height - 1] == MOVE_NULL) return 2 * Tempo - thread->evalStack[height - 1];
    return evaluateBoard(&thread->evalState, height, board);
}

// pv = move followed by the child's line.
inline void appendToPV(PrincipalVariation* pv, Move move, const PrincipalVariation* child) {
    int length = child->length < MAX_PLY - 1 ? child->length : MAX_PLY - 1;
    pv->line[0] = move;
    for (int i = 0; i < length; i++) pv->line[i + 1] = child->line[i];
    pv->length = length + 1;
}
