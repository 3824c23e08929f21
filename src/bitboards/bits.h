/*
 * Squares are numbered 0 to 63, rank by rank, and square n is bit n of a 64-bit set. The square
 * helpers turn such a number into a rank, a file or a form relative to one side; the set helpers
 * test, count and walk bits. The pawn helpers shift a whole set, so its pawns are handled at once.
 * The pop functions shrink the set they are given, so a loop over squares ends when its set
 * reaches zero.
 */
#pragma once
// Square and bit functions used in every inner loop.
#include "core/types.h"

#if defined(TESSARYN_PEXT)
#include <immintrin.h>
#endif

constexpr Bitboard Files[8] = {0x0101010101010101ull << 0, 0x0101010101010101ull << 1, 0x0101010101010101ull << 2,
                               0x0101010101010101ull << 3, 0x0101010101010101ull << 4, 0x0101010101010101ull << 5,
                               0x0101010101010101ull << 6, 0x0101010101010101ull << 7};
constexpr Bitboard Ranks[8] = {0xFFull << 0,  0xFFull << 8,  0xFFull << 16, 0xFFull << 24,
                               0xFFull << 32, 0xFFull << 40, 0xFFull << 48, 0xFFull << 56};
constexpr int Mirror[8] = {0, 1, 2, 3, 3, 2, 1, 0};
constexpr Bitboard LightSquares = 0x55AA55AA55AA55AAull;

constexpr int fileOf(int sq) { return sq % 8; }
constexpr int rankOf(int sq) { return sq / 8; }
constexpr int square(int rank, int file) { return 8 * rank + file; }
constexpr int relativeRankOf(int colour, int sq) { return colour == WHITE ? rankOf(sq) : 7 - rankOf(sq); }
constexpr int relativeSquare(int colour, int sq) { return square(relativeRankOf(colour, sq), fileOf(sq)); }
constexpr int mirrorFile(int file) { return Mirror[file]; }
// Folds the left and right halves together, giving 0 to 31: for White, squares 16 and 23 both give
// 4 * 2 + 0 = 8.
constexpr int relativeSquare32(int colour, int sq) { return 4 * relativeRankOf(colour, sq) + mirrorFile(fileOf(sq)); }
constexpr Bitboard squaresOfMatchingColour(int sq) { return (LightSquares >> sq) & 1 ? LightSquares : ~LightSquares; }

constexpr Bitboard bit(int sq) { return 1ull << sq; }
constexpr bool testBit(Bitboard b, int sq) { return (b >> sq) & 1; }
inline void setBit(Bitboard* b, int sq) { *b |= bit(sq); }
inline void clearBit(Bitboard* b, int sq) { *b &= ~bit(sq); }

inline int popcount(Bitboard b) {
#if defined(TESSARYN_POPCNT)
    return __builtin_popcountll(b);
#else
    // Software count for processors without the instruction.
    b = b - ((b >> 1) & 0x5555555555555555ull);
    b = (b & 0x3333333333333333ull) + ((b >> 2) & 0x3333333333333333ull);
    b = (b + (b >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    // The multiplication adds the eight byte counts into the top byte, which cannot overflow as
    // the sum is at most 64.
    return int((b * 0x0101010101010101ull) >> 56);
#endif
}

// The set must not be empty, here, in getmsb and in the pops: the builtins are undefined for zero.
inline int getlsb(Bitboard b) { return __builtin_ctzll(b); }
inline int getmsb(Bitboard b) { return 63 - __builtin_clzll(b); }
inline int poplsb(Bitboard* b) {
    int sq = getlsb(*b);
    *b &= *b - 1;
    return sq;
}
inline int popmsb(Bitboard* b) {
    int sq = getmsb(*b);
    *b ^= bit(sq);
    return sq;
}
// Clearing the lowest bit leaves something only if a second one was set; an empty set gives false.
constexpr bool several(Bitboard b) { return (b & (b - 1)) != 0; }
constexpr bool onlyOne(Bitboard b) { return b && !several(b); }
inline int frontmost(int colour, Bitboard b) { return colour == WHITE ? getmsb(b) : getlsb(b); }
inline int backmost(int colour, Bitboard b) { return colour == WHITE ? getlsb(b) : getmsb(b); }

// Bit n of the result is set when file n holds a square of b.
constexpr int fileFold(Bitboard b) {
    // Each step halves the ranks still to be merged, until the low byte is the OR of all eight.
    b |= b >> 8;
    b |= b >> 16;
    b |= b >> 32;
    return int(b & 0xFF);
}
inline int openFileCount(Bitboard pawns) { return 8 - popcount(Bitboard(fileFold(pawns))); }

// Pawn sets; colour owns the pawns and "forward" is towards its promotion rank.
constexpr Bitboard pawnAdvance(Bitboard pawns, Bitboard occupied, int colour) {
    return ~occupied & (colour == WHITE ? pawns << 8 : pawns >> 8);
}
constexpr Bitboard pawnLeftAttacks(Bitboard pawns, Bitboard targets, int colour) {
    // A shift by 7 wraps at the edge: a white pawn on 8 would reach 15, at the other end of its
    // own rank, so that file is masked off. For Black this side is the higher file: 48 >> 7 gives
    // 41.
    return targets & (colour == WHITE ? (pawns << 7) & ~Files[7] : (pawns >> 7) & ~Files[0]);
}
constexpr Bitboard pawnRightAttacks(Bitboard pawns, Bitboard targets, int colour) {
    return targets & (colour == WHITE ? (pawns << 9) & ~Files[0] : (pawns >> 9) & ~Files[7]);
}
constexpr Bitboard pawnAttackSpan(Bitboard pawns, Bitboard targets, int colour) {
    return pawnLeftAttacks(pawns, targets, colour) | pawnRightAttacks(pawns, targets, colour);
}
constexpr Bitboard pawnAttackDouble(Bitboard pawns, Bitboard targets, int colour) {
    return pawnLeftAttacks(pawns, targets, colour) & pawnRightAttacks(pawns, targets, colour);
}
