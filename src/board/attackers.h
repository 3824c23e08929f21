#pragma once
// Which pieces of a position attack a square.
#include "board/board.h"

bool squareIsAttacked(const Board* board, int colour, int sq);
Bitboard allAttackersToSquare(const Board* board, Bitboard occupied, int sq);
Bitboard attackersToKingSquare(const Board* board);
Bitboard discoveredAttacks(const Board* board, int sq, int colour);
