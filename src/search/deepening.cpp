#include <algorithm>
#include <cstdio>

#include "eval/wdlmodel.h"
#include "movegen/movegen.h"
#include "search/binding.h"
#include "search/driver.h"
#include "search/params.h"
#include "search/search.h"
#include "search/settings.h"
#include "search/thread.h"
#include "search/timeman.h"
#include "tt/transposition.h"

namespace {

constexpr double BOUND_REPORT_DELAY = 2500;  // fail-high and fail-low lines wait this long

// Puts the lines of a completed depth best first, a tie in the order they
// were searched, so that the next depth centres each line's window on its own
// value; order receives the old index of each line.
void orderLines(SearchThread* thread, int* order) {
    int count = thread->limits->multiPV;
    for (int i = 0; i < count; i++) {  // an insertion sort: stable, allocates nothing
        int j = i;
        for (; j > 0 && thread->values[order[j - 1]] < thread->values[i]; j--) order[j] = order[j - 1];
        order[j] = i;
    }
    int values[MOVE_LIST_SIZE];
    Move bestMoves[MOVE_LIST_SIZE], ponderMoves[MOVE_LIST_SIZE];
    for (int line = 0; line < count; line++) {
        values[line] = thread->values[order[line]];
        bestMoves[line] = thread->bestMoves[order[line]];
        ponderMoves[line] = thread->ponderMoves[order[line]];
    }
    for (int line = 0; line < count; line++) {
        thread->values[line] = values[line];
        thread->bestMoves[line] = bestMoves[line];
        thread->ponderMoves[line] = ponderMoves[line];
    }
}

// Thread 0's record of a completed depth, its lines already ordered, from
// which the move is played.
void recordDepth(SearchThread* thread, const int* order) {
    TimeManager* tm = thread->tm;
    int depth = thread->depth;
    tm->depth = depth;
    tm->values[depth] = thread->values[0];
    tm->bestMoves[depth] = thread->bestMoves[0];
    tm->ponderMoves[depth] = thread->ponderMoves[0];
    RootLines* lines = thread->rootLines;
    for (int line = 0; line < thread->limits->multiPV; line++) {
        tm->lineValues[line] = thread->values[line];
        tm->lineMoves[line] = thread->bestMoves[line];
        tm->linePonders[line] = thread->ponderMoves[line];
        lines->completed[line] = lines->searching[order[line]];
    }
}

// Prints one info line in a single write, so that a "readyok" printed
// meanwhile by the main thread cannot land inside it.
void printReport(const SearchThread* threads, int depth, int multiPV, int value, const char* bound,
                 const PrincipalVariation& pv) {
    const SearchThread* thread = &threads[0];
    int hashfull = hashfullTT();
    int time = int(elapsedTime(thread->tm));
    uint64_t nodes = nodesSearchedThreadPool(threads);
    uint64_t tbhits = tbhitsThreadPool(threads);
    int nps = int(nodes / uint64_t(time + 1) * 1000);

    char wdl[32] = "";
    if (SHOW_WDL) writeWdlField(wdl, sizeof wdl, wdlRates(value, wdlMaterial(&thread->board)));

    const char* type = "cp";
    int score = value;
    if (value >= MATE_IN_MAX) type = "mate", score = movesToMate(value);
    else if (value <= -MATE_IN_MAX) type = "mate", score = (-MATE - value) / 2;

    // The root call that ended the depth may have been a short re-search, but a
    // depth of d has reached height d at least.
    int seldepth = std::max(depth, thread->seldepth);
    char line[256 + 6 * MAX_PLY];
    int length =
        std::snprintf(line, sizeof line,
                      "info depth %d seldepth %d multipv %d score %s %d%s%stime %d nodes %llu nps %d tbhits %llu "
                      "hashfull %d pv ",
                      depth, seldepth, multiPV + 1, type, score, bound, wdl, time, (unsigned long long)nodes, nps,
                      (unsigned long long)tbhits, hashfull);
    for (int i = 0; i < pv.length; i++) {
        char text[8];
        moveToString(pv.line[i], text, thread->board.chess960);
        length += std::snprintf(line + length, sizeof line - length, "%s ", text);
    }
    std::snprintf(line + length, sizeof line - length, "\n");
    std::fputs(line, stdout);
    std::fflush(stdout);
}

// The lines of the last completed depth, best first.
void reportLines(const SearchThread* threads) {
    const TimeManager* tm = threads[0].tm;
    for (int line = 0; line < threads[0].limits->multiPV; line++)
        printReport(threads, tm->depth, line, tm->lineValues[line], " ", threads[0].rootLines->completed[line]);
}

// A fail low leaves no line of its own: the line's previous result stands in.
PrincipalVariation previousLine(const SearchThread* thread) {
    if (thread->multiPV == 0 && thread->tm->depth > 0) return thread->rootLines->completed[0];
    PrincipalVariation pv{};
    Move best = thread->bestMoves[thread->multiPV], reply = thread->ponderMoves[thread->multiPV];
    if (best != MOVE_NONE) pv.line[pv.length++] = best;
    if (best != MOVE_NONE && reply != MOVE_NONE) pv.line[pv.length++] = reply;
    return pv;
}

}  // namespace

void iterativeDeepening(SearchThread* thread) {
    if (thread->nthreads > 8) bindThisThread(thread->index);

    for (thread->depth = 1; thread->depth < MAX_PLY; thread->depth++) {
        for (thread->multiPV = 0; thread->multiPV < thread->limits->multiPV; thread->multiPV++) {
            int value = aspirationWindow(thread);
            if (thread->aborted) return;  // the unfinished depth is discarded
            const PrincipalVariation& pv = thread->pv;
            thread->values[thread->multiPV] = value;
            thread->bestMoves[thread->multiPV] = pv.line[0];
            thread->ponderMoves[thread->multiPV] = pv.length > 1 ? pv.line[1] : MOVE_NONE;
            if (thread->index == 0) thread->rootLines->searching[thread->multiPV] = pv;
        }
        int order[MOVE_LIST_SIZE];
        orderLines(thread, order);
        if (thread->index != 0) continue;

        recordDepth(thread, order);
        // One line reports itself as it is searched; several only once
        // ordered, so that multipv 1 is always the best line.
        if (thread->limits->multiPV > 1) reportLines(thread->threads);
        if (thread->limits->byTimeControl) updateTimeManagment(thread->tm, thread->depth);
        if (terminateSearchEarly(thread)) return;
        // The helpers join once a move is in hand, so that they never delay
        // the first depth, however many there are.
        if (thread->depth == 1) startWorkers(thread->threads, iterativeDeepening);
    }
}

int aspirationWindow(SearchThread* thread) {
    int alpha = -MATE, beta = MATE, delta = AspirationWindow;
    int searchDepth = thread->depth;
    if (thread->depth >= AspirationDepth) {
        // The line's value at the previous depth, its lines ordered alike.
        int previous = thread->values[thread->multiPV];
        alpha = std::max(-MATE, previous - AspirationWindow);
        beta = std::min(MATE, previous + AspirationWindow);
    }

    for (;;) {
        int value = search(thread, &thread->pv, alpha, beta, std::max(1, searchDepth));
        if (thread->aborted) return 0;

        bool exact = alpha < value && value < beta;
        bool reported = thread->index == 0 && thread->limits->multiPV == 1;
        if (reported && (exact || elapsedTime(thread->tm) >= BOUND_REPORT_DELAY))
            uciReport(thread->threads, alpha, beta, value);
        if (exact) return value;

        if (value <= alpha) {
            beta = (alpha + beta) / 2;
            alpha = std::max(-MATE, alpha - delta);
            searchDepth = thread->depth;
        } else {
            beta = std::min(MATE, beta + delta);
            if (-MATE / 2 <= value && value <= MATE / 2) searchDepth--;
        }
        // Past twice MATE the window is the whole range however it grows.
        delta = std::min(delta + delta * AspirationGrowth / 100, 2 * MATE);
    }
}

void writeWdlField(char* text, size_t size, WdlRates rates) {
    std::snprintf(text, size, "wdl %d %d %d ", rates.win, rates.draw, rates.loss);
}

void uciReport(SearchThread* threads, int alpha, int beta, int value) {
    const SearchThread* thread = &threads[0];
    // A value outside the window is reported as the bound it crossed: 55 in a window of 20 to 40
    // prints as 40 with lowerbound.
    int bounded = std::max(alpha, std::min(value, beta));
    const char* bound = bounded >= beta ? " lowerbound " : bounded <= alpha ? " upperbound " : " ";
    // The conditional yields a temporary copy, which the const reference keeps alive until the
    // function returns.
    const PrincipalVariation& pv = thread->pv.length > 0 ? thread->pv : previousLine(thread);
    printReport(threads, thread->depth, thread->multiPV, bounded, bound, pv);
}

void uciFinalReport(SearchThread* threads) {
    if (threads[0].tm->depth > 0) reportLines(threads);
}
