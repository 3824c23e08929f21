#pragma once
// Training positions: read from the data files and reduced to model samples
// with the engine's own evaluation, and the engine's built-in tuned data.
#include <string>
#include <unordered_set>
#include <vector>

#include "board/board.h"
#include "tune/tune_model.h"

namespace tune {

// One data line: "FEN | score | result", the score in centipawns and the
// result (1, 0.5 or 0) both from White's point of view.
struct Position {
    std::string fen;
    int score;
    float result;
};

bool parsePositionLine(const std::string& line, Position* out);
std::vector<Position> readPositions(const std::string& path);

// Keeps the first occurrence of each position (board, side to move,
// castling and en passant; the move counters do not matter) and drops those
// already in `seen`, to which it adds the rest. Returns how many it dropped.
size_t dropRepeatedPositions(std::vector<Position>* positions, std::unordered_set<std::string>* seen);

// The engine's piece-square tables and network weights as model parameters.
Params engineParams();

// The sample of a position, with the engine's evaluation split into what the
// model holds fixed and the features of the tuned data.
Sample makeSample(const Board& board, int score, float result);

// Samples of all positions that parse, built on `threads` threads.
std::vector<Sample> makeSamples(const std::vector<Position>& positions, int threads);

// True when the rook-endgame network takes part in this position's evaluation.
inline bool isRookEnding(const Sample& s) { return s.egCount > 0; }

}  // namespace tune
