#pragma once
// The quiescence search: stand pat or resolve captures and promotions.
#include "search/thread.h"

int qsearch(SearchThread* thread, PrincipalVariation* pv, int alpha, int beta);
