#include "search/threadpool.h"

#include <cstdlib>
#include <cstring>

// SearchThread is an aggregate with a trivial destructor, so the zeroed block
// from calloc holds valid records without running constructors; calloc also
// leaves untouched pages unmapped, which keeps large pools cheap.
SearchThread* createThreadPool(int n) {
    auto* threads = static_cast<SearchThread*>(std::calloc(size_t(n), sizeof(SearchThread)));
    if (!threads) return nullptr;
    for (int i = 0; i < n; i++) {
        SearchThread& thread = threads[i];
        thread.index = i;
        thread.nthreads = n;
        thread.threads = threads;
        thread.evalStack = thread.evalStackStorage + STACK_OFFSET;
        thread.moveStack = thread.moveStackStorage + STACK_OFFSET;
        thread.pieceStack = thread.pieceStackStorage + STACK_OFFSET;
    }
    return threads;
}

void freeThreadPool(SearchThread* threads) { std::free(threads); }

void resetThreadPool(SearchThread* threads) {
    for (int i = 0; i < threads->nthreads; i++) {
        SearchThread& thread = threads[i];
        std::memset(thread.evalCache, 0, sizeof thread.evalCache);
        std::memset(thread.pawnKingCache, 0, sizeof thread.pawnKingCache);
        std::memset(thread.killers, 0, sizeof thread.killers);
        std::memset(thread.cmtable, 0, sizeof thread.cmtable);
        std::memset(thread.butterfly, 0, sizeof thread.butterfly);
        std::memset(thread.chistory, 0, sizeof thread.chistory);
        std::memset(thread.continuation, 0, sizeof thread.continuation);
    }
}

uint64_t nodesSearchedThreadPool(const SearchThread* threads) {
    uint64_t total = 0;
    for (int i = 0; i < threads->nthreads; i++) total += threads[i].nodes.load(std::memory_order_relaxed);
    return total;
}

uint64_t tbhitsThreadPool(const SearchThread* threads) {
    uint64_t total = 0;
    for (int i = 0; i < threads->nthreads; i++) total += threads[i].tbhits.load(std::memory_order_relaxed);
    return total;
}
