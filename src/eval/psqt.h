#pragma once
// Piece values and the combined material and piece-square table.
#include "board/material.h"
#include "eval/score.h"

extern const PackedScore PawnValue, KnightValue, BishopValue, RookValue, QueenValue, KingValue;
extern const PackedScore PawnPSQT[64], KnightPSQT[64], BishopPSQT[64], RookPSQT[64], QueenPSQT[64], KingPSQT[64];

void initEval();
