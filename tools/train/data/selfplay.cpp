#include "train/data/selfplay.h"

#include <cstdlib>
#include <fstream>

#include "board/board.h"
#include "board/makemove.h"
#include "movegen/movegen.h"
#include "search/driver.h"
#include "search/thread.h"
#include "search/timeman.h"
#include "tt/transposition.h"

namespace {

constexpr int WIN_SCORE = 1000, WIN_PLIES = 8;
constexpr int DRAW_SCORE = 10, DRAW_PLIES = 12, DRAW_FROM_PLY = 60;
constexpr int MAX_GAME_PLIES = 300;

SearchOutcome search(SearchThread* threads, Board* board, NodeBudget budget) {
    SearchLimits limits{};
    limits.startTime = getRealTime();
    limits.nodeLimit = budget.hard;
    limits.softNodeLimit = budget.soft;
    limits.byDepth = 1;
    limits.depthLimit = MAX_PLY - 1;
    limits.multiPV = 1;
    limits.movesToGo = -1;
    Move best = MOVE_NONE, ponder = MOVE_NONE;
    getBestMove(threads, board, &limits, &best, &ponder);
    return {best, threads[0].values[0]};
}

// The side that has scored at least WIN_SCORE for the last WIN_PLIES plies
// (1 White, 0 Black), or a draw (0.5) when the scores stayed near zero; -1
// while the game goes on.
double adjudicate(const std::vector<int>& scores, int ply) {
    const int n = int(scores.size());
    if (n >= WIN_PLIES) {
        bool white = true, black = true;
        for (int i = n - WIN_PLIES; i < n; i++) white &= scores[i] >= WIN_SCORE, black &= scores[i] <= -WIN_SCORE;
        if (white) return 1.0;
        if (black) return 0.0;
    }
    if (ply >= DRAW_FROM_PLY && n >= DRAW_PLIES) {
        bool drawn = true;
        for (int i = n - DRAW_PLIES; i < n; i++) drawn &= std::abs(scores[i]) <= DRAW_SCORE;
        if (drawn) return 0.5;
    }
    return -1;
}

// Histories, table and table age as in a new process: what a search finds
// then depends only on its position, not on the searches made before it.
void startFresh(SearchThread* threads) {
    resetThreadPool(threads);
    clearTT();
    resetTTAge();
}

}  // namespace

SearchOutcome searchFresh(SearchThread* threads, Board board, NodeBudget budget) {
    startFresh(threads);
    return search(threads, &board, budget);
}

double playGame(SearchThread* threads, Board board, NodeBudget budget, const PlyVisitor& visit) {
    startFresh(threads);
    std::vector<int> scores;  // White's view, one per ply played
    Move moves[MOVE_LIST_SIZE];
    for (int ply = 0;; ply++) {
        if (genAllLegalMoves(&board, moves) == 0) return board.kingAttackers ? (board.turn == WHITE ? 0.0 : 1.0) : 0.5;
        if (boardIsDrawn(&board, 0) || ply >= MAX_GAME_PLIES) return 0.5;
        const SearchOutcome outcome = search(threads, &board, budget);
        if (outcome.best == MOVE_NONE) return 0.5;
        const int score = board.turn == WHITE ? outcome.score : -outcome.score;
        scores.push_back(score);
        visit(board, score, outcome.best);
        const double result = adjudicate(scores, ply);
        if (result >= 0) return result;
        UndoInfo undo;
        applyMove(&board, outcome.best, &undo);
    }
}

bool playRandomPly(Board* board, std::mt19937_64& rng) {
    Move moves[MOVE_LIST_SIZE];
    const int count = genAllLegalMoves(board, moves);
    if (count == 0) return false;
    UndoInfo undo;
    applyMove(board, moves[rng() % count], &undo);
    return true;
}

std::vector<std::string> readLines(const std::string& path) {
    std::vector<std::string> lines;
    if (path.empty()) return lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (line.size() > 10) lines.push_back(line);
    return lines;
}
