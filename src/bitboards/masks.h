/*
 * Reads distances and square sets from tables that hold zeros until initMasks has run. Arguments
 * are not range-checked: squares must be 0 to 63, files and ranks 0 to 7.
 */
#pragma once
// Geometry tables derived from the attack tables once at start-up.
#include "bitboards/bits.h"

extern int DistanceBetween[64][64];
extern int KingPawnFileDistance[8][256];
extern Bitboard BitsBetweenMasks[64][64];
extern Bitboard KingAreaMasks[2][64];
extern Bitboard ForwardRanksMasks[2][8];
extern Bitboard ForwardFileMasks[2][64];
extern Bitboard AdjacentFilesMasks[8];
extern Bitboard PassedPawnMasks[2][64];
extern Bitboard OutpostSquareMasks[2][64];
extern Bitboard OutpostRanksMasks[2];
extern Bitboard PawnConnectedMasks[2][64];

void initMasks();

inline int distanceBetween(int s1, int s2) { return DistanceBetween[s1][s2]; }
// Folding the pawns to a file set ignores their ranks: a king on file e with pawns on files a and
// g gives 2, and no pawns give 0.
inline int kingPawnFileDistance(Bitboard pawns, int ksq) { return KingPawnFileDistance[fileOf(ksq)][fileFold(pawns)]; }
// Zero means either neighbouring squares or squares on no common line, so it cannot tell the two
// apart.
inline Bitboard bitsBetweenMasks(int s1, int s2) { return BitsBetweenMasks[s1][s2]; }
inline Bitboard kingAreaMasks(int colour, int sq) { return KingAreaMasks[colour][sq]; }
// The given rank is part of the mask.
inline Bitboard forwardRanksMasks(int colour, int rank) { return ForwardRanksMasks[colour][rank]; }
inline Bitboard forwardFileMasks(int colour, int sq) { return ForwardFileMasks[colour][sq]; }
inline Bitboard adjacentFilesMasks(int file) { return AdjacentFilesMasks[file]; }
inline Bitboard passedPawnMasks(int colour, int sq) { return PassedPawnMasks[colour][sq]; }
inline Bitboard outpostSquareMasks(int colour, int sq) { return OutpostSquareMasks[colour][sq]; }
inline Bitboard outpostRanksMasks(int colour) { return OutpostRanksMasks[colour]; }
inline Bitboard pawnConnectedMasks(int colour, int sq) { return PawnConnectedMasks[colour][sq]; }
