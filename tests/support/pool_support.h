#pragma once
// A thread pool owned by a test and freed with it.
#include <memory>

#include "search/thread.h"
#include "test_support.h"

struct ThreadPoolDeleter {
    void operator()(SearchThread* threads) const { freeThreadPool(threads); }
};
using ThreadPool = std::unique_ptr<SearchThread, ThreadPoolDeleter>;

// A pool of n zero-filled records, as the engine creates it.
inline ThreadPool makeThreadPool(int n = 1) {
    initEngineOnce();
    return ThreadPool(createThreadPool(n));
}
