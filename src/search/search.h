#pragma once
// The principal variation search and the quiescence search.
#include "search/thread.h"

extern int LMRTable[64][64];

void initSearch();

int search(SearchThread* thread, PrincipalVariation* pv, int alpha, int beta, int depth);

// Stand pat or resolve captures and promotions.
int qsearch(SearchThread* thread, PrincipalVariation* pv, int alpha, int beta);
