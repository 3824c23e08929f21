/*
 * Fills the lookup tables for distances, lines between squares, king areas and pawn structure in
 * one pass of initMasks. The slider, king and pawn attack lookups must already work when it runs.
 * Its order matters too: the forward-rank and adjacent-file tables are finished before the file
 * and passed-pawn tables that are built from them.
 */
#include "bitboards/masks.h"

#include <algorithm>
#include <cstdlib>

#include "bitboards/attacks.h"

int DistanceBetween[64][64];
int KingPawnFileDistance[8][256];
Bitboard BitsBetweenMasks[64][64];
Bitboard KingAreaMasks[2][64];
Bitboard ForwardRanksMasks[2][8];
Bitboard ForwardFileMasks[2][64];
Bitboard AdjacentFilesMasks[8];
Bitboard PassedPawnMasks[2][64];
Bitboard OutpostSquareMasks[2][64];
Bitboard OutpostRanksMasks[2];
Bitboard PawnConnectedMasks[2][64];

// Distance from file to the nearest file of fileSet, 0 for an empty set.
static int nearestFileDistance(int file, int fileSet) {
    // 8 exceeds the largest real distance, 7, so it marks that no file was found.
    int best = 8;
    for (int x = 0; x < 8; x++)
        if ((fileSet >> x) & 1) best = std::min(best, std::abs(file - x));
    return best == 8 ? 0 : best;
}

void initMasks() {
    for (int s1 = 0; s1 < 64; s1++)
        for (int s2 = 0; s2 < 64; s2++)
            DistanceBetween[s1][s2] = std::max(std::abs(rankOf(s1) - rankOf(s2)), std::abs(fileOf(s1) - fileOf(s2)));

    for (int f = 0; f < 8; f++)
        for (int m = 0; m < 256; m++) KingPawnFileDistance[f][m] = nearestFileDistance(f, m);

    for (int s1 = 0; s1 < 64; s1++) {
        Bitboard diagonal = bishopAttacks(s1, 0), straight = rookAttacks(s1, 0);
        for (Bitboard b = diagonal; b;) {
            int s2 = poplsb(&b);
            // Each slider stops at the other square, so only the squares strictly between are
            // common: 0 and 27 give 9 and 18. Pairs that share no line keep zero.
            BitsBetweenMasks[s1][s2] = bishopAttacks(s1, bit(s2)) & bishopAttacks(s2, bit(s1));
        }
        for (Bitboard b = straight; b;) {
            int s2 = poplsb(&b);
            BitsBetweenMasks[s1][s2] = rookAttacks(s1, bit(s2)) & rookAttacks(s2, bit(s1));
        }
    }

    for (int c = WHITE; c <= BLACK; c++)
        for (int s = 0; s < 64; s++) {
            Bitboard k = KingAttacks[s];
            Bitboard area = bit(s) | k | (c == WHITE ? k << 8 : k >> 8);
            // On an edge file the area grows inwards to stay three files wide: White's king on 0
            // gets files 0 to 2 on ranks 0 to 2.
            if (fileOf(s) == 0) area |= area << 1;
            if (fileOf(s) == 7) area |= area >> 1;
            KingAreaMasks[c][s] = area;
        }

    for (int r = 0; r < 8; r++) {
        // The own rank is included, and the |= relies on the table starting at zero.
        for (int i = r; i < 8; i++) ForwardRanksMasks[WHITE][r] |= Ranks[i];
        for (int i = 0; i <= r; i++) ForwardRanksMasks[BLACK][r] |= Ranks[i];
    }

    for (int c = WHITE; c <= BLACK; c++)
        for (int s = 0; s < 64; s++) ForwardFileMasks[c][s] = Files[fileOf(s)] & ForwardRanksMasks[c][rankOf(s)];

    for (int f = 0; f < 8; f++) AdjacentFilesMasks[f] = (f > 0 ? Files[f - 1] : 0) | (f < 7 ? Files[f + 1] : 0);

    for (int c = WHITE; c <= BLACK; c++)
        for (int s = 0; s < 64; s++) {
            int f = fileOf(s), r = rankOf(s);
            // The other side's mask includes rank r, so its complement starts strictly ahead: for
            // White on rank 3, ranks 4 to 7.
            PassedPawnMasks[c][s] = (Files[f] | AdjacentFilesMasks[f]) & ~ForwardRanksMasks[!c][r];
            OutpostSquareMasks[c][s] = PassedPawnMasks[c][s] & ~Files[f];
        }

    OutpostRanksMasks[WHITE] = Ranks[3] | Ranks[4] | Ranks[5];
    OutpostRanksMasks[BLACK] = Ranks[2] | Ranks[3] | Ranks[4];

    // The outer ranks are left out and stay zero, which keeps s + 8 and s - 8 on the board. For
    // White on 27 the mask is 18 and 20 behind it, 26 and 28 beside it.
    for (int s = 8; s < 56; s++) {
        PawnConnectedMasks[WHITE][s] = PawnAttacks[BLACK][s] | PawnAttacks[BLACK][s + 8];
        PawnConnectedMasks[BLACK][s] = PawnAttacks[WHITE][s] | PawnAttacks[WHITE][s - 8];
    }
}
