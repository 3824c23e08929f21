#pragma once
// What a search is asked to do, the record each search thread works on
// (with its principal variation), the pool of those records, and making
// moves on a thread's board.
#include <atomic>

#include "board/makemove.h"
#include "core/move.h"
#include "eval/evalstate.h"
#include "search/historytable.h"

// What one search is asked to do: clock, fixed time or depth, infinite
// analysis, a mate to find, the number of lines and restrictions of the root moves.
struct SearchLimits {
    double startTime;  // milliseconds, when the go thread started
    double timeLeft;
    double increment;
    double movesToGo;  // -1 when not given
    double moveTime;
    bool infinite;
    bool byMoveTime;
    bool byTimeControl;
    bool byDepth;
    bool bySearchMoves;
    int depthLimit;
    int multiPV;
    Move searchMoves[MOVE_LIST_SIZE];    // unused entries are MOVE_NONE
    Move excludedMoves[MOVE_LIST_SIZE];  // written only by the root tablebase probe
    uint64_t nodeLimit;                  // nodes of all threads together; 0 when not given
    uint64_t softNodeLimit;              // no new iteration once this many nodes are searched; 0 for none
    int mateLimit;                       // go mate: stop once mate in this many moves is proven; 0 when not given
    int strengthElo;                     // play at this Elo; 0 for full strength
    uint64_t strengthSeed;               // the random choice of a limited strength
};

// Moves until mate for the side to move, from a winning mate value (as "score mate" reports it).
inline int movesToMate(int value) { return (MATE - value + 1) / 2; }

struct TimeManager;
struct WorkerCrew;

struct PrincipalVariation {
    Move line[MAX_PLY];
    int length;
};

// Thread 0's MultiPV lines in full, for the reports: those of the last
// completed depth, best first, and those of the depth in progress, in the
// order they were searched. One per pool, beside the records.
struct RootLines {
    PrincipalVariation completed[MOVE_LIST_SIZE];
    PrincipalVariation searching[MOVE_LIST_SIZE];
};

// Offset of the per-height stacks, so that heights -4 to -1 can be read.
constexpr int STACK_OFFSET = 4;
constexpr int STACK_SIZE = MAX_PLY + STACK_OFFSET;

struct SearchThread {
    Board board;
    PrincipalVariation pv;
    SearchLimits* limits;
    TimeManager* tm;

    int multiPV;  // index (from 0) of the line being searched, not the number of lines
    int values[MOVE_LIST_SIZE];
    Move bestMoves[MOVE_LIST_SIZE];
    Move ponderMoves[MOVE_LIST_SIZE];

    int depth, seldepth, height;

    // Written only by the owning thread (relaxed load and store, no locked
    // increment); thread 0 reads them for its reports.
    std::atomic<uint64_t> nodes;
    std::atomic<uint64_t> tbhits;

    int* evalStack;
    Move* moveStack;
    int* pieceStack;
    int evalStackStorage[STACK_SIZE];
    Move moveStackStorage[STACK_SIZE];
    int pieceStackStorage[STACK_SIZE];
    UndoInfo undoStack[MAX_PLY];

    EvalState evalState;

    SearchHistories histories;

    int index;
    int nthreads;
    SearchThread* threads;
    WorkerCrew* crew;      // the pool's worker threads, shared by all its records
    RootLines* rootLines;  // shared by all its records, written by thread 0

    // Set when this thread must leave its search; every node then returns at
    // once and the unfinished iteration is discarded.
    bool aborted;

    // The fields above are read at every node; this keeps them off the cache
    // line where the next record's board, written at every move, begins.
    char cacheLinePadding[64];
};

// The pool of search thread records: one zero-filled block, allocated when
// the pool is created and reused by every search. Records 1 to n-1 each have
// a worker thread, started with the pool and parked between searches, so a
// search costs no thread creation however large the pool.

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

// Making and taking back moves in the search, with the per-height stacks of
// the thread kept in step with its board.

// Makes a pseudo-legal move; returns false, with everything restored, when it
// leaves the mover's king attacked.
bool apply(SearchThread* thread, Board* board, Move move);
// Makes a move already known to be legal.
void applyLegal(SearchThread* thread, Board* board, Move move);
// Passes the turn; only when the side to move is not in check.
void applyNullMove(SearchThread* thread, Board* board);
// Takes back the latest apply, applyLegal or applyNullMove.
void revert(SearchThread* thread, Board* board, Move move);
void revertNullMove(SearchThread* thread, Board* board);
