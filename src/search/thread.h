#pragma once
// The record each search thread works on, and its principal variation.
#include <atomic>

#include "board/makemove.h"
#include "eval/evalstate.h"
#include "search/limits.h"

struct TimeManager;
struct WorkerCrew;

struct PrincipalVariation {
    Move line[MAX_PLY];
    int length;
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

    Move killers[MAX_PLY + 1][2];
    Move cmtable[2][6][64];
    int16_t butterfly[2][64][64];
    int16_t chistory[6][64][5];
    int16_t continuation[2][6][64][6][64];

    int index;
    int nthreads;
    SearchThread* threads;
    WorkerCrew* crew;  // the pool's worker threads, shared by all its records

    // Set when this thread must leave its search; every node then returns at
    // once and the unfinished iteration is discarded.
    bool aborted;

    // The fields above are read at every node; this keeps them off the cache
    // line where the next record's board, written at every move, begins.
    char cacheLinePadding[64];
};
