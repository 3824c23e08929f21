// Self-play data for the tuner: the engine plays itself with a fixed node
// count per move, from book openings with a few random plies on top, from
// Chess960 starts, from rook endings and from other late positions, and
// writes every quiet position it met as "FEN | score | result" (score and
// result from White's view), each position once per process. Whole games
// may go to a held-out file instead, so that no game is on both sides of
// the split. One process plays its games one after the other on one search
// thread; tools/train.sh runs one process per core.
//
//   build/datagen --seed S --games N --out FILE [--nodes 5000]
//                 [--openings FILE] [--frc FILE] [--endgames FILE]
//                 [--frc-share 0.1] [--endgame-share 0.1] [--late-share 0]
//                 [--random-plies 4] [--holdout FILE --holdout-share 0.05]
//                 [--eval classical|nnue]
//
// --eval chooses the evaluation the games are played with (default: the
// engine's default); the tables' tuner needs games of the hand-tuned one.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "board/draw.h"
#include "board/makemove.h"
#include "eval/endgamenet.h"
#include "movegen/movegen.h"
#include "nnue/network.h"
#include "search/driver.h"
#include "search/startup.h"
#include "search/threadpool.h"
#include "search/timeman.h"
#include "tt/transposition.h"

namespace {

struct Options {
    uint64_t seed = 1;
    int games = 100;
    uint64_t nodes = 5000;
    std::string out, openings, frc, endgames, holdout;
    double frcShare = 0.1, endgameShare = 0.1, lateShare = 0.0, holdoutShare = 0.0;
    int randomPlies = 4;
    int useNnue = USE_NNUE_DEFAULT;
};

// Adjudication: a win once the score stays at 1000 or more for one side for
// eight plies, a draw once it stays within 10 for twelve plies after ply 60,
// and a draw at ply 300.
constexpr int WIN_SCORE = 1000, WIN_PLIES = 8;
constexpr int DRAW_SCORE = 10, DRAW_PLIES = 12, DRAW_FROM_PLY = 60;
constexpr int MAX_GAME_PLIES = 300;
// Positions with larger scores say little about the evaluation.
constexpr int MAX_KEPT_SCORE = 2000;

struct Record {
    std::string fen;
    int score;
    uint64_t key;  // the board's hash: side, castling and en passant included
};

std::vector<std::string> readLines(const std::string& path) {
    std::vector<std::string> lines;
    if (path.empty()) return lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (line.size() > 10) lines.push_back(line);
    return lines;
}

// Rook endings: kings, pawns and at least one rook each, nothing else.
std::vector<std::string> rookEndings(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    Board board;
    for (const std::string& fen : lines) {
        if (boardFromFEN(&board, fen.c_str(), 0)) continue;
        bool eachHasRook = (board.pieces[ROOK] & board.colours[WHITE]) && (board.pieces[ROOK] & board.colours[BLACK]);
        if (endgameNetworkApplies(&board) && eachHasRook) out.push_back(fen);
    }
    return out;
}

bool playRandomPly(Board* board, std::mt19937_64& rng) {
    Move moves[MOVE_LIST_SIZE];
    int count = genAllLegalMoves(board, moves);
    if (count == 0) return false;
    UndoInfo undo;
    applyMove(board, moves[rng() % count], &undo);
    return true;
}

// Plays one game from board; returns White's result and appends the quiet
// positions to records.
double playGame(SearchThread* threads, Board board, uint64_t nodes, std::vector<Record>* records) {
    resetThreadPool(threads);
    clearTT();
    std::vector<int> scores;  // White's view, one per ply played
    Move moves[MOVE_LIST_SIZE];
    char fen[128];
    for (int ply = 0;; ply++) {
        if (genAllLegalMoves(&board, moves) == 0) return board.kingAttackers ? (board.turn == WHITE ? 0.0 : 1.0) : 0.5;
        if (boardIsDrawn(&board, 0) || ply >= MAX_GAME_PLIES) return 0.5;

        SearchLimits limits{};
        limits.startTime = getRealTime();
        limits.nodeLimit = nodes;
        limits.byDepth = 1;
        limits.depthLimit = MAX_PLY - 1;
        limits.multiPV = 1;
        limits.movesToGo = -1;
        Move best = MOVE_NONE, ponder = MOVE_NONE;
        getBestMove(threads, &board, &limits, &best, &ponder);
        if (best == MOVE_NONE) return 0.5;
        int value = threads[0].values[0];
        int score = board.turn == WHITE ? value : -value;
        scores.push_back(score);

        bool quiet = !board.kingAttackers && !moveIsTactical(&board, best) && moveType(best) != PROMOTION_MOVE;
        if (quiet && std::abs(score) <= MAX_KEPT_SCORE) {
            boardToFEN(&board, fen);
            records->push_back({fen, score, board.hash});
        }

        int n = int(scores.size());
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
        UndoInfo undo;
        applyMove(&board, best, &undo);
    }
}

bool parseOptions(int argc, char** argv, Options* o) {
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string arg = argv[i];
        const char* value = argv[i + 1];
        if (arg == "--seed") o->seed = std::strtoull(value, nullptr, 10);
        else if (arg == "--games") o->games = std::atoi(value);
        else if (arg == "--nodes") o->nodes = std::strtoull(value, nullptr, 10);
        else if (arg == "--out") o->out = value;
        else if (arg == "--openings") o->openings = value;
        else if (arg == "--frc") o->frc = value;
        else if (arg == "--endgames") o->endgames = value;
        else if (arg == "--frc-share") o->frcShare = std::atof(value);
        else if (arg == "--endgame-share") o->endgameShare = std::atof(value);
        else if (arg == "--late-share") o->lateShare = std::atof(value);
        else if (arg == "--holdout") o->holdout = value;
        else if (arg == "--holdout-share") o->holdoutShare = std::atof(value);
        else if (arg == "--random-plies") o->randomPlies = std::atoi(value);
        else if (arg == "--eval" && std::string(value) == "classical") o->useNnue = 0;
        else if (arg == "--eval" && std::string(value) == "nnue") o->useNnue = 1;
        else return false;
    }
    return argc % 2 == 1 && !o->out.empty() && !o->openings.empty() && (o->holdoutShare <= 0 || !o->holdout.empty());
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parseOptions(argc, argv, &o)) {
        std::fprintf(stderr, "usage: datagen --seed S --games N --out FILE --openings FILE [--nodes N] [--frc FILE]\n"
                             "               [--endgames FILE] [--frc-share X] [--endgame-share X] [--late-share X]\n"
                             "               [--random-plies N] [--holdout FILE --holdout-share X]\n"
                             "               [--eval classical|nnue]\n");
        return 2;
    }
    initEngine();
    USE_NNUE = o.useNnue;
    // The search reports every depth on standard output; nobody reads it here.
    if (!std::freopen("/dev/null", "w", stdout)) return 1;

    const std::vector<std::string> openings = readLines(o.openings), frc = readLines(o.frc);
    const std::vector<std::string> late = readLines(o.endgames), endings = rookEndings(late);
    if (openings.empty()) return 1;
    std::FILE* out = std::fopen(o.out.c_str(), "w");
    std::FILE* heldOut = o.holdout.empty() ? nullptr : std::fopen(o.holdout.c_str(), "w");
    SearchThread* threads = createThreadPool(1);
    if (!out || !threads || (!o.holdout.empty() && !heldOut)) return 1;
    std::unordered_set<uint64_t> written;

    std::mt19937_64 rng(o.seed);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    long positions = 0;
    for (int game = 0; game < o.games; game++) {
        double r = uniform(rng);
        bool isFrc = r < o.frcShare && !frc.empty();
        bool isEnding = !isFrc && r < o.frcShare + o.endgameShare && !endings.empty();
        bool isLate = !isFrc && !isEnding && r < o.frcShare + o.endgameShare + o.lateShare && !late.empty();
        const std::vector<std::string>& book = isFrc ? frc : isEnding ? endings : isLate ? late : openings;
        Board board;
        if (boardFromFEN(&board, book[rng() % book.size()].c_str(), isFrc)) continue;
        int plies = isEnding || isLate ? int(rng() % 3) : 1 + int(rng() % o.randomPlies);
        bool playable = true;
        for (int i = 0; i < plies && playable; i++) playable = playRandomPly(&board, rng);
        if (!playable) continue;

        std::vector<Record> records;
        double result = playGame(threads, board, o.nodes, &records);
        std::FILE* to = heldOut && uniform(rng) < o.holdoutShare ? heldOut : out;
        for (const Record& record : records) {
            if (!written.insert(record.key).second) continue;
            std::fprintf(to, "%s | %d | %.1f\n", record.fen.c_str(), record.score, result);
            positions++;
        }
        std::fflush(to);
        if ((game + 1) % 50 == 0) std::fprintf(stderr, "seed %llu: %d games, %ld positions\n",
                                               (unsigned long long)o.seed, game + 1, positions);
    }
    std::fclose(out);
    if (heldOut) std::fclose(heldOut);
    freeThreadPool(threads);
    std::fprintf(stderr, "seed %llu: done, %ld positions\n", (unsigned long long)o.seed, positions);
    return 0;
}
