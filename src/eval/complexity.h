#pragma once
// Last corrections of the endgame half before the blend: complexity moves it
// away from or towards zero, the scale factor damps drawish endgames.
#include "eval/evalinfo.h"

extern const PackedScore ComplexityTotalPawns, ComplexityPawnFlanks, ComplexityPawnEndgame, ComplexityAdjustment;

constexpr int SCALE_DEFAULT = 128;
constexpr int SCALE_OPPOSITE_BISHOPS_KNIGHTS = 106;
constexpr int SCALE_OPPOSITE_BISHOPS_ROOKS = 96;
constexpr int SCALE_OPPOSITE_BISHOPS = 64;
constexpr int SCALE_QUEEN_VS_PIECES = 88;
constexpr int SCALE_BARE_MINOR = 0;
constexpr int SCALE_PAWN_SURPLUS = 144;

// A correction with a zero midgame half; eval is the evaluation so far.
PackedScore evaluateComplexity(EvalInfo* ei, const Board* board, PackedScore eval);
// Out of 128, for the endgame half of eval.
int evaluateScaleFactor(const Board* board, PackedScore eval);
