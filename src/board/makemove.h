#pragma once
// Making and taking back moves with every board field kept incrementally.
#include "board/board.h"
#include "movegen/move.h"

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

// Long games without captures or pawn moves would fill the history: keeps
// only its latest entries once it nears the end, leaving room for a search.
void compactHistory(Board* board);
