#pragma once
// Knight, bishop, rook and queen terms. Besides scoring, each fills its
// colour's attack maps and the attack counters on the enemy king area.
#include "eval/evalinfo.h"

extern const PackedScore KnightBehindPawn, BishopPair, BishopRammedPawns, BishopBehindPawn;
extern const PackedScore BishopLongDiagonal, RookOnSeventh, QueenRelativePin;
extern const PackedScore SafetyKnightWeight, SafetyBishopWeight, SafetyRookWeight, SafetyQueenWeight;
extern const PackedScore KnightOutpost[2][2], BishopOutpost[2][2];
extern const PackedScore KnightInSiberia[4];
extern const PackedScore RookFile[2];
extern const PackedScore KnightMobility[9], BishopMobility[14], RookMobility[15], QueenMobility[28];

PackedScore evaluateKnights(EvalInfo* ei, const Board* board, int colour);
PackedScore evaluateBishops(EvalInfo* ei, const Board* board, int colour);
PackedScore evaluateRooks(EvalInfo* ei, const Board* board, int colour);
PackedScore evaluateQueens(EvalInfo* ei, const Board* board, int colour);
