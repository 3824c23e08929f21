#pragma once
// Passed pawns: rank, a free or safe square ahead, king distances and a
// promotion path nobody attacks.
#include "eval/evalinfo.h"

extern const PackedScore PassedSafePromotionPath;
extern const PackedScore PassedPawn[2][2][8];
extern const PackedScore PassedFriendlyDistance[8], PassedEnemyDistance[8];

PackedScore evaluatePassed(EvalInfo* ei, const Board* board, int colour);
