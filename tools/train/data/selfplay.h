#pragma once
// Self-play games for training data: one search thread, node limits, the
// adjudication every datagen mode shares.
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "board/board.h"
#include "core/move.h"
#include "search/thread.h"

struct NodeBudget {
    uint64_t soft;  // no new iteration after this many nodes; 0 for none
    uint64_t hard;  // the search stops here
};

struct SearchOutcome {
    Move best;
    int score;  // from the side to move's view
};

// Searches board with a fresh search state (history and transposition
// table cleared), so the answer depends on the position and budget alone.
SearchOutcome searchFresh(SearchThread* threads, Board board, NodeBudget budget);

// Called before each move of a game with the board, the search's score from
// White's view and the move about to be played.
using PlyVisitor = std::function<void(const Board& board, int whiteScore, Move best)>;

// Plays a game from board and returns White's result (1, 0.5 or 0).
// Adjudication: a win once the score stays at 1000 or more for one side for
// eight plies, a draw once it stays within 10 for twelve plies after ply 60,
// and a draw at ply 300. The history and transposition table are cleared
// at the start, not between moves.
double playGame(SearchThread* threads, Board board, NodeBudget budget, const PlyVisitor& visit);

// Plays a uniformly chosen legal move; false when there is none.
bool playRandomPly(Board* board, std::mt19937_64& rng);

// The lines of a file longer than ten characters (an opening per line).
std::vector<std::string> readLines(const std::string& path);
