#pragma once
// Shared fixture helpers: the start-up tables are built once per process.
#include <string>

#include "bitboards/bits.h"
#include "board/board.h"
#include "core/move.h"
#include "nnue/network.h"

void initEngineOnce();
Board boardFrom(const std::string& fen, bool chess960 = 0);
std::string fenOf(const Board& board);
std::string readFile(const std::string& path);

// Square of a name such as "e4".
inline int sq(const char* name) { return square(name[1] - '1', name[0] - 'a'); }

// The pseudo-legal move of board whose UCI text is text (in the board's own
// castling notation); fails the current test and returns MOVE_NONE if none.
Move moveNamed(const Board& board, const std::string& text);

// Placement, keys, material sum, castle state, side and counters, but not the history.
void expectSamePosition(const Board& a, const Board& b, const std::string& where);

// Evaluates with the network or the hand-tuned terms, whatever UseNNUE's
// default, while in scope.
struct EvaluationChoice {
    int saved = USE_NNUE;
    explicit EvaluationChoice(int useNetwork) { USE_NNUE = useNetwork; }
    ~EvaluationChoice() { USE_NNUE = saved; }
};
struct HandTunedEvaluation : EvaluationChoice {
    HandTunedEvaluation() : EvaluationChoice(0) {}
};
struct NetworkEvaluation : EvaluationChoice {
    NetworkEvaluation() : EvaluationChoice(1) {}
};
