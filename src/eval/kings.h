#pragma once
// King safety: defenders in the king area, and a danger score from the
// attacks counted by the piece terms, quadratic in its midgame half.
#include "eval/evalinfo.h"

extern const PackedScore SafetyAttackValue, SafetyWeakSquares, SafetyNoEnemyQueens;
extern const PackedScore SafetySafeQueenCheck, SafetySafeRookCheck, SafetySafeBishopCheck, SafetySafeKnightCheck;
extern const PackedScore SafetyAdjustment;
extern const PackedScore KingDefenders[12];

// Needs every piece of both colours evaluated and the shelter safety set.
PackedScore evaluateKings(EvalInfo* ei, const Board* board, int colour);

// The penalty for a danger score: only positive halves cost anything.
PackedScore kingDangerPenalty(PackedScore danger);
