#pragma once
// The static evaluation: terms summed as packed pairs from White's view,
// blended by game phase, scaled in drawish endgames, given the tempo bonus
// and the sign of the side to move.
#include "board/board.h"
#include "eval/classical/evaltrace.h"
#include "eval/classical/terms.h"
#include "eval/evalstate.h"
#include "eval/score.h"

constexpr int Tempo = 20;

// For the side to move, tempo and state's contempt included, of board at
// height from the search's root. Uses and fills state's caches. With
// UseNNUE, the network's value from state's accumulators instead, with the
// contempt added as networkContempt gives it.
int evaluateBoard(EvalState* state, int height, const Board* board);

// The contempt's share of a network evaluation for the side to move: blended
// by game phase as the hand-tuned terms are.
int networkContempt(const Board* board, PackedScore contempt);

// The same evaluation without any cache; records every term in trace unless
// it is null. Returns the side-to-move value, as evaluateBoard would.
int evaluateBoardUncached(const Board* board, PackedScore contempt, EvalTrace* trace);

// 24 with only kings and pawns left, 0 with all pieces (negative with promotions).
int gamePhase(const Board* board);

// The phase blend, the one place it is written: the endgame's share of 256,
// and the midgame and endgame halves weighted by it, the endgame half also by
// the scale factor (SCALE_DEFAULT = full weight). The tuner's linear model
// uses the same weights as real numbers.
constexpr int endgameShare(int phase) { return (phase * 256 + 12) / 24; }
constexpr int blendPhases(int mg, int eg, int share, int factor) {
    return (mg * (256 - share) + eg * share * factor / SCALE_DEFAULT) / 256;
}
constexpr double midgameWeight(int share) { return (256 - share) / 256.0; }
constexpr double endgameWeight(int share, int factor) { return share * factor / (SCALE_DEFAULT * 256.0); }
