#pragma once
// The three changes of one piece that every other board change is made of:
// put, remove and move. Each keeps the piece and colour bitboards and the
// square table in step and, when Keys is true, the material sum and the two
// hashes too; taking a move back passes false because it restores those from
// the undo record. EMPTY may be passed as the piece: its bitboard slots absorb
// the update and its table rows and keys are zero, so captures need no branch.
// With Keys, each change is also appended to board->changes.
#include "bitboards/bits.h"
#include "board/board.h"
#include "board/material.h"
#include "board/zobrist.h"

constexpr bool isPawnOrKing(int piece) { return pieceType(piece) == PAWN || pieceType(piece) == KING; }

inline void recordChange(Board* board, int piece, int from, int to) {
    PieceChanges* changes = &board->changes;
    changes->piece[changes->count] = int16_t(piece);
    changes->from[changes->count] = int16_t(from);
    changes->to[changes->count] = int16_t(to);
    changes->count++;
}

template <bool Keys>
inline void putPiece(Board* board, int piece, int sq) {
    board->pieces[pieceType(piece)] ^= bit(sq);
    board->colours[pieceColour(piece)] ^= bit(sq);
    board->squares[sq] = uint8_t(piece);
    if (Keys) {
        recordChange(board, piece, NO_SQUARE, sq);
        board->psqtmat += PSQT[piece][sq];
        board->hash ^= ZobristKeys[piece][sq];
        if (isPawnOrKing(piece)) board->pawnKingHash ^= ZobristKeys[piece][sq];
    }
}

template <bool Keys>
inline void removePiece(Board* board, int piece, int sq) {
    board->pieces[pieceType(piece)] ^= bit(sq);
    board->colours[pieceColour(piece)] ^= bit(sq);
    board->squares[sq] = EMPTY;
    if (Keys) {
        recordChange(board, piece, sq, NO_SQUARE);
        board->psqtmat -= PSQT[piece][sq];
        board->hash ^= ZobristKeys[piece][sq];
        if (isPawnOrKing(piece)) board->pawnKingHash ^= ZobristKeys[piece][sq];
    }
}

template <bool Keys>
inline void movePiece(Board* board, int piece, int from, int to) {
    const Bitboard both = bit(from) ^ bit(to);  // nothing when a castling king stays
    board->pieces[pieceType(piece)] ^= both;
    board->colours[pieceColour(piece)] ^= both;
    board->squares[from] = EMPTY;
    board->squares[to] = uint8_t(piece);
    if (Keys) {
        recordChange(board, piece, from, to);
        board->psqtmat += PSQT[piece][to] - PSQT[piece][from];
        const uint64_t keys = ZobristKeys[piece][from] ^ ZobristKeys[piece][to];
        board->hash ^= keys;
        if (isPawnOrKing(piece)) board->pawnKingHash ^= keys;
    }
}
