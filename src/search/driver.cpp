#include "search/driver.h"

#include <algorithm>
#include <cstdio>

#include "eval/score.h"
#include "movegen/movegen.h"
#include "search/settings.h"
#include "search/strength.h"
#include "search/thread.h"
#include "search/timeman.h"
#include "tablebases/tablebases.h"
#include "tt/transposition.h"

int MoveOverhead = 100;
int ContemptDrawPenalty = 0;
int ContemptComplexity = 0;
int ANALYSISMODE = 0;
int SHOW_WDL = 0;

std::atomic<int> IS_PONDERING{0};
std::atomic<int> ABORT_SIGNAL{0};

// Never destroyed: a go thread may still advance it while the program ends.
WaitableCount& SEARCHES_STARTED = *new WaitableCount;

namespace {

bool rootMoveAllowed(const SearchLimits* limits, Move move) {
    bool named = !limits->bySearchMoves, excluded = false;
    for (int i = 0; i < MOVE_LIST_SIZE; i++) {
        named |= limits->searchMoves[i] == move;
        excluded |= limits->excludedMoves[i] == move;
    }
    return named && !excluded;
}

// The search skips the moves that would give away the tables' result.
void excludeMovesChangingTheResult(const Board* board, const TablebaseRoot* root, const Move* legal, int legalCount,
                                   SearchLimits* limits) {
    int excluded = 0;
    for (int i = 0; i < legalCount; i++) {
        if (std::find(root->keeping, root->keeping + root->keepingCount, legal[i]) !=
            root->keeping + root->keepingCount)
            continue;
        limits->excludedMoves[excluded++] = legal[i];
        char text[8];
        moveToString(legal[i], text, board->chess960);
        std::printf("info string ignoring %s as per Syzygy\n", text);
    }
    std::fflush(stdout);
}

// A root the tables settle still gets its report: the tables' score in the
// search's convention and the line best, reply.
void reportTablebaseRoot(const Board* board, const TablebaseRoot* root, const SearchLimits* limits) {
    int value = tablebaseScore(root->wdl, 0).value;
    int time = int(getRealTime() - limits->startTime);
    // The tables know the result: no model needed.
    char wdl[32] = "";
    if (SHOW_WDL) writeWdlField(wdl, sizeof wdl, {value > 0 ? 1000 : 0, value == 0 ? 1000 : 0, value < 0 ? 1000 : 0});
    char best[8], reply[8] = "";
    moveToString(root->best, best, board->chess960);
    if (root->reply != MOVE_NONE) moveToString(root->reply, reply, board->chess960);
    std::printf(
        "info depth 1 seldepth 1 multipv 1 score cp %d %stime %d nodes 1 nps %d tbhits 1 hashfull %d pv %s %s\n", value,
        wdl, time, 1000 / (time + 1), hashfullTT(), best, reply);
    std::fflush(stdout);
}

// A limited strength searches less and wider: its node and depth budgets on
// top of the go command's, and at least its number of lines.
void applyStrengthLevel(const StrengthLevel& level, int allowedCount, SearchLimits* limits) {
    limits->nodeLimit = limits->nodeLimit ? std::min(limits->nodeLimit, level.nodes) : level.nodes;
    limits->depthLimit = limits->byDepth ? std::min(limits->depthLimit, level.depth) : level.depth;
    limits->byDepth = true;
    limits->multiPV = std::min(std::max(limits->multiPV, level.lines), allowedCount);
}

// A position without a legal move: report its score and play no move.
void reportNoLegalMove(const Board* board) {
    std::printf("info depth 0 score %s\n", board->kingAttackers ? "mate 0" : "cp 0");
    std::fflush(stdout);
}

}  // namespace

void newSearchThreadPool(SearchThread* threads, const Board* board, SearchLimits* limits, TimeManager* tm) {
    PackedScore contempt = S(ContemptDrawPenalty + ContemptComplexity, ContemptDrawPenalty);
    for (int i = 0; i < threads->nthreads; i++) {
        SearchThread* thread = &threads[i];
        thread->limits = limits;
        thread->tm = tm;
        thread->height = 0;
        beginEvaluations(&thread->evalState, board->turn == WHITE ? contempt : -contempt);
        thread->nodes.store(0, std::memory_order_relaxed);
        thread->tbhits.store(0, std::memory_order_relaxed);
        thread->aborted = false;
        thread->board = *board;
    }
}

void getBestMove(SearchThread* threads, Board* board, SearchLimits* limits, Move* best, Move* ponder) {
    ABORT_SIGNAL = 0;
    SEARCHES_STARTED.add(1);
    *best = *ponder = MOVE_NONE;

    Move legal[MOVE_LIST_SIZE];
    int legalCount = genAllLegalMoves(board, legal);
    if (legalCount == 0) {
        reportNoLegalMove(board);
        return;
    }

    StrengthLevel level{};
    if (limits->strengthElo) {
        level = strengthLevelForElo(limits->strengthElo);
        int allowedCount = 0;
        for (int i = 0; i < legalCount; i++) allowedCount += rootMoveAllowed(limits, legal[i]);
        applyStrengthLevel(level, allowedCount, limits);
    }

    // The tables may settle the move; in analysis mode they may exclude root moves instead.
    TablebaseRoot root;
    if (!limits->bySearchMoves && limits->multiPV == 1 && tablebasesProbeRoot(board, &root)) {
        if (!ANALYSISMODE) {
            reportTablebaseRoot(board, &root, limits);
            *best = root.best;
            *ponder = root.reply;
            return;
        }
        excludeMovesChangingTheResult(board, &root, legal, legalCount, limits);
    }

    TimeManager tm{};
    tm.startTime = limits->startTime;
    updateTT();
    initTimeManagment(&tm, limits);
    newSearchThreadPool(threads, board, limits, &tm);

    iterativeDeepening(&threads[0]);  // wakes the workers after depth 1
    ABORT_SIGNAL = 1;
    waitForWorkers(threads);
    // A completed depth has reported itself; an interrupted one has not.
    if (threads[0].aborted) uciFinalReport(threads);

    *best = tm.bestMoves[tm.depth];
    *ponder = tm.ponderMoves[tm.depth];
    if (limits->strengthElo && tm.depth > 0) {
        int line = chooseStrengthLine(tm.lineValues, limits->multiPV, level.margin, limits->strengthSeed);
        if (tm.lineMoves[line] != MOVE_NONE) *best = tm.lineMoves[line], *ponder = tm.linePonders[line];
    }

    // Thread 0 always completes depth 1; should it not, still play a legal move.
    if (tm.depth == 0 || *best == MOVE_NONE) {
        *ponder = MOVE_NONE;
        for (int i = 0; i < legalCount && *best == MOVE_NONE; i++)
            if (rootMoveAllowed(limits, legal[i])) *best = legal[i];
        if (*best == MOVE_NONE) *best = legal[0];
    }
}
