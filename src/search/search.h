#pragma once
// The principal variation search, the quiescence search and the stop test
// they share.
#include "search/thread.h"

extern int LMRTable[64][64];

void initSearch();

int search(SearchThread* thread, PrincipalVariation* pv, int alpha, int beta, int depth);
int qsearch(SearchThread* thread, PrincipalVariation* pv, int alpha, int beta);

// Counts one node and tells whether the thread must stop now (stop command,
// time or node limit); once true, stays true for the rest of the search.
bool nodeMustStop(SearchThread* thread);

// A draw varies by one point with the node counter, so that repetitions are
// not all scored alike.
inline int drawScore(const SearchThread* thread) {
    return 1 - int(thread->nodes.load(std::memory_order_relaxed) & 2);
}

// pv = move followed by the child's line.
inline void appendToPV(PrincipalVariation* pv, Move move, const PrincipalVariation* child) {
    int length = child->length < MAX_PLY - 1 ? child->length : MAX_PLY - 1;
    pv->line[0] = move;
    for (int i = 0; i < length; i++) pv->line[i + 1] = child->line[i];
    pv->length = length + 1;
}
