#pragma once
// The position record, its text forms, and what it is asked: which pieces
// attack a square, and the draws the search may score without searching.
#include "core/types.h"

constexpr int HISTORY_SIZE = 512;

// The pieces the latest move or pass put, removed or moved, in order, for an
// evaluation kept incrementally; NO_SQUARE stands for "none" as origin (a put)
// or destination (a removal). The piece may be EMPTY (a capture of nothing).
// 16-bit fields: byte stores might alias any board field, which would make
// every move reload and store the board again.
struct PieceChanges {
    int count;
    int16_t piece[3];
    int16_t from[3];
    int16_t to[3];
};

struct Board {
    uint8_t squares[64];
    Bitboard pieces[8];   // slot 6 absorbs updates for EMPTY, slot 7 unused
    Bitboard colours[3];  // slot 2 absorbs updates for EMPTY
    uint64_t hash;
    uint64_t pawnKingHash;
    Bitboard kingAttackers;
    Bitboard castleRooks;
    Bitboard castleMasks[64];
    int turn;
    int epSquare;
    int halfMoveCounter;
    int fullMoveCounter;
    int psqtmat;
    int historyCount;
    bool chess960;
    PieceChanges changes;
    uint64_t history[HISTORY_SIZE];
};

extern const char* const PieceLabel[2];

// Reads a FEN into board. Returns nullptr on success; on a malformed or
// illegal position returns a message saying why and leaves board unchanged.
const char* boardFromFEN(Board* board, const char* fen, bool chess960);
void boardToFEN(const Board* board, char* text);
void printBoard(const Board* board);
bool boardHasNonPawnMaterial(const Board* board, int colour);
void squareToString(int sq, char* text);

inline Bitboard occupiedSquares(const Board* board) { return board->colours[WHITE] | board->colours[BLACK]; }
inline int kingSquare(const Board* board, int colour) {
    return __builtin_ctzll(board->pieces[KING] & board->colours[colour]);
}

// Which pieces of a position attack a square.
bool squareIsAttacked(const Board* board, int colour, int sq);
Bitboard allAttackersToSquare(const Board* board, Bitboard occupied, int sq);
Bitboard attackersToKingSquare(const Board* board);
Bitboard discoveredAttacks(const Board* board, int sq, int colour);

// Draws.
bool boardIsDrawn(const Board* board, int height);
bool boardDrawnByFiftyMoveRule(const Board* board);
bool boardDrawnByRepetition(const Board* board, int height);
bool boardDrawnByInsufficientMaterial(const Board* board);
