#pragma once
// Pawn structure and king-pawn (distance, shelter, storm) terms. They depend
// only on pawns and kings, so their results live in the pawn-king cache.
#include "eval/evalinfo.h"

extern const PackedScore PawnIsolated[8];
extern const PackedScore PawnStacked[2][8];
extern const PackedScore PawnBackwards[2][8];
extern const PackedScore PawnCandidatePasser[2][8];
extern const PackedScore PawnConnected32[32];
extern const PackedScore KingPawnFileProximity[8];
extern const PackedScore KingShelter[2][8][8];
extern const PackedScore KingStorm[2][4][8];
extern const PackedScore SafetyShelter[2][8];
extern const PackedScore SafetyStorm[2][8];

// Also adds the colour's passed pawns to ei->passers.
PackedScore evaluatePawns(EvalInfo* ei, const Board* board, int colour);
// Also sets ei->shelterSafety[colour].
PackedScore evaluateKingsPawns(EvalInfo* ei, const Board* board, int colour);
