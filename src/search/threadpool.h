#pragma once
// The pool of search thread records: one zero-filled block, allocated when
// the pool is created and reused by every search. Records 1 to n-1 each have
// a worker thread, started with the pool and parked between searches, so a
// search costs no thread creation however large the pool.
#include "search/thread.h"

#if defined(__EMSCRIPTEN__)
// The largest Threads value. In WebAssembly each thread is a worker whose
// stack comes from the 2 GB heap, which runs out a few hundred threads on.
constexpr int MAX_THREADS = 64;
#else
constexpr int MAX_THREADS = 2048;  // the largest Threads value
#endif

// Returns the first of n records, or nullptr when the memory or the threads cannot be had.
SearchThread* createThreadPool(int n);
void freeThreadPool(SearchThread* threads);
// Forgets what the previous games taught: caches and move-ordering tables.
void resetThreadPool(SearchThread* threads);

// Totals over the pool, read while its threads search.
uint64_t nodesSearchedThreadPool(const SearchThread* threads);
uint64_t tbhitsThreadPool(const SearchThread* threads);

// Wakes the workers to run body on records 1 to n-1, and returns at once.
void startWorkers(SearchThread* threads, void (*body)(SearchThread*));
// Returns once every worker has left body and parked again.
void waitForWorkers(SearchThread* threads);
