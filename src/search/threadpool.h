#pragma once
// The pool of search thread records: one zero-filled block, allocated when
// the pool is created and reused by every search.
#include "search/thread.h"

constexpr int MAX_THREADS = 2048;

// Returns the first of n records, or nullptr when the memory cannot be had.
SearchThread* createThreadPool(int n);
void freeThreadPool(SearchThread* threads);
// Forgets what the previous games taught: caches and move-ordering tables.
void resetThreadPool(SearchThread* threads);
