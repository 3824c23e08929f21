/*
 * Fills the tables behind the inline lookups; initAttacks must run before the first lookup and
 * before initMasks, which reads them. Leaper and pawn sets are computed square by square. Slider
 * sets come from walking the rays for each subset of the squares that can block, stored at the
 * index sliderIndex gives that subset. The 64 squares share one flat array per slider, cut into
 * blocks of different lengths.
 */
#include "bitboards/attacks.h"

Bitboard PawnAttacks[2][64];
Bitboard KnightAttacks[64];
Bitboard KingAttacks[64];
Magic BishopTable[64];
Magic RookTable[64];
Bitboard BishopAttacks[5248];
Bitboard RookAttacks[102400];

const int BishopDirections[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
const int RookDirections[4][2] = {{-1, 0}, {0, -1}, {0, 1}, {1, 0}};

static bool onBoard(int rank, int file) { return rank >= 0 && rank < 8 && file >= 0 && file < 8; }

// Rank and file are stepped separately so that a step over the edge is dropped instead of
// wrapping: a knight on h1 stepping {1, 2} reaches file 9, not b3.
static Bitboard leaperAttacks(int sq, const int steps[8][2]) {
    Bitboard result = 0;
    for (int i = 0; i < 8; i++) {
        int rank = rankOf(sq) + steps[i][0], file = fileOf(sq) + steps[i][1];
        if (onBoard(rank, file)) result |= bit(square(rank, file));
    }
    return result;
}

Bitboard slideAttacks(int sq, Bitboard occupied, const int directions[4][2]) {
    Bitboard result = 0;
    for (int d = 0; d < 4; d++) {
        int rank = rankOf(sq) + directions[d][0], file = fileOf(sq) + directions[d][1];
        while (onBoard(rank, file)) {
            result |= bit(square(rank, file));
            if (testBit(occupied, square(rank, file))) break;
            rank += directions[d][0], file += directions[d][1];
        }
    }
    return result;
}

// A blocker on the last square of a ray cannot change the attack set, so edge squares are dropped
// unless the piece stands on that edge. A rook on a1 keeps a2-a7 and b1-g1: 12 squares, 4096
// subsets.
Bitboard relevantOccupancyMask(int sq, const int directions[4][2]) {
    Bitboard edges = ((Ranks[0] | Ranks[7]) & ~Ranks[rankOf(sq)]) | ((Files[0] | Files[7]) & ~Files[fileOf(sq)]);
    return slideAttacks(sq, 0, directions) & ~edges;
}

static void initSliderTable(Magic* table, Bitboard* attacks, const uint64_t* magics, const int directions[4][2]) {
    table[0].offset = attacks;
    for (int sq = 0; sq < 64; sq++) {
        Magic& m = table[sq];
        m.magic = magics[sq];
        m.mask = relevantOccupancyMask(sq, directions);
        m.shift = 64 - popcount(m.mask);
        // Each block starts where the previous one ends, so squares must be filled in ascending
        // order.
        if (sq + 1 < 64) table[sq + 1].offset = m.offset + (1ull << popcount(m.mask));
        Bitboard subset = 0;
        do {
            m.offset[sliderIndex(m, subset)] = slideAttacks(sq, subset, directions);
            // Steps through the subsets in ascending order: mask 0b101 gives 0, 1, 4, 5 and then 0
            // again, which ends the loop.
            subset = (subset - m.mask) & m.mask;
        } while (subset);
    }
}

void initAttacks() {
    static const int KnightSteps[8][2] = {{-2, -1}, {-2, 1}, {-1, -2}, {-1, 2}, {1, -2}, {1, 2}, {2, -1}, {2, 1}};
    static const int KingSteps[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
    for (int sq = 0; sq < 64; sq++) {
        Bitboard w = 0, b = 0;
        int file = fileOf(sq), rank = rankOf(sq);
        if (file > 0 && rank < 7) w |= bit(sq + 7);
        if (file < 7 && rank < 7) w |= bit(sq + 9);
        if (file > 0 && rank > 0) b |= bit(sq - 9);
        if (file < 7 && rank > 0) b |= bit(sq - 7);
        PawnAttacks[WHITE][sq] = w;
        PawnAttacks[BLACK][sq] = b;
        KnightAttacks[sq] = leaperAttacks(sq, KnightSteps);
        KingAttacks[sq] = leaperAttacks(sq, KingSteps);
    }
    initSliderTable(BishopTable, BishopAttacks, BishopMagics, BishopDirections);
    initSliderTable(RookTable, RookAttacks, RookMagics, RookDirections);
}
