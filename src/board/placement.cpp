/*
 * Holds the hash keys and the piece-square table, and draws the keys from a fixed seed, so they
 * are the same in each run.
 */
#include "board/placement.h"

uint64_t ZobristKeys[32][64];
uint64_t ZobristEnpassKeys[8];
uint64_t ZobristCastleKeys[64];
uint64_t ZobristTurnKey;

uint64_t rand64() {
    static uint64_t seed = 1070372ull;
    // The state must never be zero, or these shifts would keep it there.
    seed ^= seed >> 12;
    seed ^= seed << 25;
    seed ^= seed >> 27;
    return seed * 0x2545F4914F6CDD1Dull;
}

void initZobrist() {
    for (int type = PAWN; type <= KING; type++)
        for (int sq = 0; sq < 64; sq++) {
            ZobristKeys[makePiece(type, WHITE)][sq] = rand64();
            ZobristKeys[makePiece(type, BLACK)][sq] = rand64();
        }
    for (int file = 0; file < 8; file++) ZobristEnpassKeys[file] = rand64();
    for (int sq = 0; sq < 64; sq++) ZobristCastleKeys[sq] = rand64();
    ZobristTurnKey = rand64();
}

int PSQT[PIECE_CODES][64];
