#include "search/driver.h"

#include <pthread.h>

#include <cstdio>

#include "eval/score.h"
#include "movegen/movegen.h"
#include "search/deepening.h"
#include "search/timeman.h"
#include "tablebases/tablebases.h"
#include "tt/transposition.h"
#include "uci/settings.h"

std::atomic<uint32_t> SEARCHES_STARTED{0};

namespace {

constexpr int MAX_THREADS = 2048;

void* runWorker(void* thread) {
    iterativeDeepening(static_cast<SearchThread*>(thread));
    return nullptr;
}

bool rootMoveAllowed(const SearchLimits* limits, Move move) {
    bool named = !limits->bySearchMoves, excluded = false;
    for (int i = 0; i < MOVE_LIST_SIZE; i++) {
        named |= limits->searchMoves[i] == move;
        excluded |= limits->excludedMoves[i] == move;
    }
    return named && !excluded;
}

// A position without a legal move: report its score and play no move.
void reportNoLegalMove(const Board* board) {
    std::printf("info depth 0 score %s\n", board->kingAttackers ? "mate 0" : "cp 0");
    std::fflush(stdout);
}

}  // namespace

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

void newSearchThreadPool(SearchThread* threads, const Board* board, SearchLimits* limits, TimeManager* tm) {
    PackedScore contempt = S(ContemptDrawPenalty + ContemptComplexity, ContemptDrawPenalty);
    for (int i = 0; i < threads->nthreads; i++) {
        SearchThread* thread = &threads[i];
        thread->limits = limits;
        thread->tm = tm;
        thread->height = 0;
        thread->nodes.store(0, std::memory_order_relaxed);
        thread->tbhits.store(0, std::memory_order_relaxed);
        thread->aborted = 0;
        thread->board = *board;
        thread->contempt = board->turn == WHITE ? contempt : -contempt;
    }
}

void getBestMove(SearchThread* threads, Board* board, SearchLimits* limits, Move* best, Move* ponder) {
    ABORT_SIGNAL = 0;
    SEARCHES_STARTED.fetch_add(1);
    SEARCHES_STARTED.notify_all();
    *best = *ponder = MOVE_NONE;

    Move legal[MOVE_LIST_SIZE];
    int legalCount = genAllLegalMoves(board, legal);
    if (legalCount == 0) {
        reportNoLegalMove(board);
        return;
    }

    // The tables may settle the move; in analysis mode they may exclude root moves instead.
    if (tablebasesProbeDTZ(board, limits, best, ponder)) return;

    TimeManager tm{};
    tm.startTime = limits->startTime;
    updateTT();
    initTimeManagment(&tm, limits);
    newSearchThreadPool(threads, board, limits, &tm);

    // One search at a time (the caller holds READYLOCK), so the handles can be static.
    static pthread_t workers[MAX_THREADS];
    bool started[MAX_THREADS] = {};
    int nthreads = threads->nthreads < MAX_THREADS ? threads->nthreads : MAX_THREADS;
    for (int i = 1; i < nthreads; i++) started[i] = pthread_create(&workers[i], nullptr, runWorker, &threads[i]) == 0;

    iterativeDeepening(&threads[0]);

    ABORT_SIGNAL = 1;
    for (int i = 1; i < nthreads; i++)
        if (started[i]) pthread_join(workers[i], nullptr);
    // A completed depth has reported itself; an interrupted one has not.
    if (threads[0].aborted) uciFinalReport(threads);

    *best = tm.bestMoves[tm.depth];
    *ponder = tm.ponderMoves[tm.depth];

    // Thread 0 always completes depth 1; should it not, still play a legal move.
    if (tm.depth == 0 || *best == MOVE_NONE) {
        *ponder = MOVE_NONE;
        for (int i = 0; i < legalCount && *best == MOVE_NONE; i++)
            if (rootMoveAllowed(limits, legal[i])) *best = legal[i];
        if (*best == MOVE_NONE) *best = legal[0];
    }
}
