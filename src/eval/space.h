#pragma once
// Space (squares held only weakly) and closedness (how closed pawns shift
// the worth of knights and rooks).
#include "eval/evalinfo.h"

extern const PackedScore SpaceRestrictPiece, SpaceRestrictEmpty, SpaceCenterControl;
extern const PackedScore ClosednessKnightAdjustment[9], ClosednessRookAdjustment[9];

PackedScore evaluateSpace(EvalInfo* ei, const Board* board, int colour);
// From White's view, for both colours at once.
PackedScore evaluateClosedness(EvalInfo* ei, const Board* board);
