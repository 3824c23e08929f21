#pragma once
// Hands the search one move at a time, best candidates first, generating
// lazily by stages: table move, good noisy moves, killers, counter move,
// quiet moves by history, then the noisy moves that lose material; and the
// static exchange evaluation that sorts the noisy moves.
#include "board/board.h"
#include "core/move.h"
#include "search/thread.h"

// The search reads the stage after each move to learn where it came from,
// so the numbers are fixed: right after a call, 1 means the table move, 2 a
// good noisy move, 4 and 5 the killers, 6 the counter move, 7 a quiet move
// and 8 a bad noisy move.
enum PickerStage {
    STAGE_TABLE = 0,
    STAGE_GENERATE_NOISY = 1,
    STAGE_GOOD_NOISY = 2,
    STAGE_KILLER_1 = 3,
    STAGE_KILLER_2 = 4,
    STAGE_COUNTER_MOVE = 5,
    STAGE_GENERATE_QUIET = 6,
    STAGE_QUIET = 7,
    STAGE_BAD_NOISY = 8,
    STAGE_DONE = 9,
};

enum PickerType { NORMAL_PICKER = 0, NOISY_PICKER = 1 };

struct MovePicker {
    int noisySize;  // quiet moves are stored after the noisy ones
    int noisyLeft;  // noisy moves not handed out: moves[0 .. noisyLeft - 1]
    int quietLeft;  // quiet moves not handed out: moves[noisySize .. noisySize + quietLeft - 1]
    int stage;
    int type;
    int threshold;  // exchange result separating good from bad noisy moves
    int values[MOVE_LIST_SIZE];
    Move moves[MOVE_LIST_SIZE];
    Move tableMove, killer1, killer2, counter;
    SearchThread* thread;
};

extern const int MVVAugment[5];

void initMovePicker(MovePicker* picker, SearchThread* thread, Move ttMove);
// Like initMovePicker, but the table move is never handed out.
void initSingularMovePicker(MovePicker* picker, SearchThread* thread, Move ttMove);
// Only noisy moves that win at least threshold by exchange.
void initNoisyMovePicker(MovePicker* picker, SearchThread* thread, int threshold);

// The next pseudo-legal move, or MOVE_NONE when there are no more. With
// skipQuiets set, no killer, counter or quiet move is handed out.
Move selectNextMove(MovePicker* picker, Board* board, int skipQuiets);

// Static exchange evaluation: whether a move, followed by the best series
// of recaptures on its target square, gains at least a threshold.

// Indexed by piece type; slots 6 and 7 let the empty code (26 / 4) read 0.
extern const int SEEPieceValues[8];

bool staticExchangeEvaluation(const Board* board, Move move, int threshold);
// The largest material swing one move can bring: the opponent's best piece
// plus a promotion when the side to move has a pawn on its seventh rank.
int moveBestCaseValue(const Board* board);
