#pragma once
// Making and taking back moves with every board field kept incrementally.
#include "board/board.h"
#include "core/move.h"

struct UndoInfo {
    uint64_t hash;
    uint64_t pawnKingHash;
    Bitboard kingAttackers;
    Bitboard castleRooks;
    int epSquare;
    int halfMoveCounter;
    int psqtmat;
    int capturePiece;
};

void applyMove(Board* board, Move move, UndoInfo* undo);
void revertMove(Board* board, Move move, const UndoInfo* undo);
bool moveWasLegal(const Board* board);

// Passes the turn; only when the side to move is not in check.
void applyNullMove(Board* board, UndoInfo* undo);
void revertNullMove(Board* board, const UndoInfo* undo);

// Makes a move of the game itself, never taken back: the history keeps only
// the positions that can still recur, so it never fills in a long game.
void applyGameMove(Board* board, Move move);
