/*
 * Looks up attack sets without walking rays. A slider lookup turns the blockers on its mask into
 * an index and reads that square's block through offset; a queen is the union of both sliders.
 * Slider sets include the first blocker of either colour, so a caller that wants moves has to mask
 * out its own pieces.
 */
#pragma once
// Attack sets of every piece: leaper tables, slider tables indexed by
// magic multiplication or by parallel bit extraction.
#include "bitboards/bits.h"

#if defined(TESSARYN_PEXT)
#include <immintrin.h>
#endif

struct Magic {
    uint64_t magic;
    Bitboard mask;
    uint64_t shift;
    Bitboard* offset;
};

extern Bitboard PawnAttacks[2][64];
extern Bitboard KnightAttacks[64];
extern Bitboard KingAttacks[64];
extern Magic BishopTable[64];
extern Magic RookTable[64];
extern Bitboard BishopAttacks[5248];
extern Bitboard RookAttacks[102400];
extern const uint64_t BishopMagics[64];
extern const uint64_t RookMagics[64];

void initAttacks();

// Both forms stay below 2^popcount(mask): pext packs the masked bits together, the product keeps
// its top 64 - shift bits.
inline uint64_t sliderIndex(const Magic& m, Bitboard occupied) {
#if defined(TESSARYN_PEXT)
    return _pext_u64(occupied, m.mask);
#else
    return ((occupied & m.mask) * m.magic) >> m.shift;
#endif
}

inline Bitboard pawnAttacks(int colour, int sq) { return PawnAttacks[colour][sq]; }
inline Bitboard knightAttacks(int sq) { return KnightAttacks[sq]; }
inline Bitboard kingAttacks(int sq) { return KingAttacks[sq]; }
inline Bitboard bishopAttacks(int sq, Bitboard occupied) {
    return BishopTable[sq].offset[sliderIndex(BishopTable[sq], occupied)];
}
inline Bitboard rookAttacks(int sq, Bitboard occupied) {
    return RookTable[sq].offset[sliderIndex(RookTable[sq], occupied)];
}
inline Bitboard queenAttacks(int sq, Bitboard occupied) {
    return bishopAttacks(sq, occupied) | rookAttacks(sq, occupied);
}

// Looks back from the target: for White capturing on e6, a black pawn on e6 would attack d5 and
// f5, where the white pawns must stand.
inline Bitboard pawnEnpassCaptures(Bitboard pawns, int epSquare, int colour) {
    return epSquare == NO_SQUARE ? 0 : PawnAttacks[!colour][epSquare] & pawns;
}

// Slow reference slide used to fill the tables and by the factor search tool.
Bitboard slideAttacks(int sq, Bitboard occupied, const int directions[4][2]);
Bitboard relevantOccupancyMask(int sq, const int directions[4][2]);
extern const int BishopDirections[4][2];
extern const int RookDirections[4][2];
