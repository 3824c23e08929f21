#pragma once
// The three changes of one piece that every other board change is made of
// (put, remove and move), and the tables they keep in step: Zobrist keys and
// piece values.
#include "bitboards/bits.h"
#include "board/board.h"
#include "core/types.h"

// Zobrist keys; the generator and draw order are fixed so keys are stable.
extern uint64_t ZobristKeys[32][64];
extern uint64_t ZobristEnpassKeys[8];
extern uint64_t ZobristCastleKeys[64];
extern uint64_t ZobristTurnKey;

uint64_t rand64();
void initZobrist();

// The material and piece-square value of every piece code on every square,
// packed midgame/endgame; the board keeps the sum over its pieces in
// psqtmat. The evaluation fills the table at start-up (initEval); rows of
// codes that are no piece stay zero.
extern int PSQT[PIECE_CODES][64];

// Each piece change keeps the piece and colour bitboards and the
// square table in step and, when Keys is true, the material sum and the two
// hashes too; taking a move back passes false because it restores those from
// the undo record. EMPTY may be passed as the piece: its bitboard slots absorb
// the update and its table rows and keys are zero, so captures need no branch.
// With Keys, each change is also appended to board->changes.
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
