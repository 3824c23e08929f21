#pragma once
// Scratch record of one evaluation: attack maps, king zones and king-attack
// counters filled by the term functions and read by the later ones.
#include "bitboards/bits.h"
#include "board/board.h"
#include "eval/evalcache.h"
#include "eval/score.h"

struct EvalInfo {
    Bitboard attacksByType[2][6];
    Bitboard pawnAttacksTwice[2];
    Bitboard rammed[2];
    Bitboard pawnsBlocked[2];
    int kingSq[2];
    Bitboard kingZone[2];
    Bitboard mobilityZone[2];
    Bitboard attacksAll[2];
    Bitboard attacksTwice[2];
    Bitboard xrayDiagonal[2];
    Bitboard xrayStraight[2];
    int zoneHits[2];
    int zoneAttackers[2];
    PackedScore zoneAttackWeight[2];
    Bitboard passers;
    PackedScore pawnKingScore;
    PackedScore shelterSafety[2];
    const PawnKingEntry* pawnKingHit;
};

void initEvalInfo(EvalInfo* ei, const Board* board, const PawnKingEntry* pawnKingHit);

// Adds the attack set of one piece to its colour's maps.
inline void addPieceAttacks(EvalInfo* ei, int colour, int type, Bitboard attacks) {
    ei->attacksByType[colour][type] |= attacks;
    ei->attacksTwice[colour] |= ei->attacksAll[colour] & attacks;
    ei->attacksAll[colour] |= attacks;
}

// Pieces of one colour and type.
inline Bitboard piecesOf(const Board* board, int colour, int type) {
    return board->pieces[type] & board->colours[colour];
}
