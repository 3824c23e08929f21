#pragma once
// Threats: own pieces attacked or badly defended, and safe pawn pushes that
// attack enemy pieces.
#include "eval/evalinfo.h"

extern const PackedScore ThreatWeakPawn, ThreatMinorAttackedByPawn, ThreatMinorAttackedByMinor;
extern const PackedScore ThreatMinorAttackedByMajor, ThreatRookAttackedByLesser, ThreatMinorAttackedByKing;
extern const PackedScore ThreatRookAttackedByKing, ThreatQueenAttackedByOne, ThreatOverloadedPieces;
extern const PackedScore ThreatByPawnPush;

PackedScore evaluateThreats(EvalInfo* ei, const Board* board, int colour);
