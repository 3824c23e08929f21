#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <thread>
#include <vector>

#include "platform/waits.h"
#include "search/thread.h"

// Each search advances the round; a parked worker wakes when the round moves
// on, runs the body on its record and counts itself out in running.
struct WorkerCrew {
    std::vector<std::thread> threads;
    WaitableCount round;
    WaitableCount running;
    std::atomic<bool> quitting{false};
    void (*body)(SearchThread*) = nullptr;  // written before round is advanced
};

static void workerLoop(WorkerCrew* crew, SearchThread* thread) {
    uint32_t seen = 0;
    for (;;) {
        seen = crew->round.waitForChange(seen);
        if (crew->quitting.load(std::memory_order_acquire)) return;
        crew->body(thread);
        crew->running.add(-1);
    }
}

static void dismissCrew(WorkerCrew* crew) {
    crew->quitting.store(true, std::memory_order_release);
    crew->round.add(1);
    for (std::thread& worker : crew->threads) worker.join();
    delete crew;
}

// Starting a thread fails when the address space or the process limit runs out.
static WorkerCrew* hireCrew(SearchThread* threads, int n) {
    auto* crew = new (std::nothrow) WorkerCrew;
    if (!crew) return nullptr;
    try {
        crew->threads.reserve(size_t(n - 1));
        for (int i = 1; i < n; i++) crew->threads.emplace_back(workerLoop, crew, &threads[i]);
    } catch (const std::exception&) {  // std::system_error or std::bad_alloc
        dismissCrew(crew);
        return nullptr;
    }
    return crew;
}

// SearchThread is an aggregate with a trivial destructor, so the zeroed block
// from calloc holds valid records without running constructors; calloc also
// leaves untouched pages unmapped, which keeps large pools cheap.
SearchThread* createThreadPool(int n) {
    auto* threads = static_cast<SearchThread*>(std::calloc(size_t(n), sizeof(SearchThread)));
    auto* rootLines = static_cast<RootLines*>(std::calloc(1, sizeof(RootLines)));
    if (!threads || !rootLines) {
        std::free(threads);
        std::free(rootLines);
        return nullptr;
    }
    for (int i = 0; i < n; i++) {
        SearchThread& thread = threads[i];
        thread.index = i;
        thread.nthreads = n;
        thread.threads = threads;
        thread.rootLines = rootLines;
        thread.evalStack = thread.evalStackStorage + STACK_OFFSET;
        thread.moveStack = thread.moveStackStorage + STACK_OFFSET;
        thread.pieceStack = thread.pieceStackStorage + STACK_OFFSET;
    }
    WorkerCrew* crew = hireCrew(threads, n);
    if (!crew) {
        std::free(threads);
        std::free(rootLines);
        return nullptr;
    }
    for (int i = 0; i < n; i++) threads[i].crew = crew;
    return threads;
}

void freeThreadPool(SearchThread* threads) {
    if (!threads) return;
    dismissCrew(threads->crew);
    std::free(threads->rootLines);
    std::free(threads);
}

void startWorkers(SearchThread* threads, void (*body)(SearchThread*)) {
    WorkerCrew* crew = threads->crew;
    crew->body = body;
    crew->running.store(uint32_t(threads->nthreads - 1));
    crew->round.add(1);
}

void waitForWorkers(SearchThread* threads) {
    WaitableCount& running = threads->crew->running;
    for (uint32_t left = running.load(); left != 0;) left = running.waitForChange(left);
}

void resetThreadPool(SearchThread* threads) {
    for (int i = 0; i < threads->nthreads; i++) {
        SearchThread& thread = threads[i];
        std::memset(&thread.evalState, 0, sizeof thread.evalState);
        thread.histories.clear();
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
