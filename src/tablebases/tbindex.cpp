// The symmetry and counting tables of the index scheme, built from their rules.
#include <algorithm>
#include <cstdlib>

#include "tablebases/prober.h"

uint8_t Triangle[64];
uint8_t Diag[64];
uint8_t FlipDiag[64];
int8_t OffDiag[64];
uint8_t LowerIdx[64];
int16_t KKIdx[10][64];
uint8_t Flap[2][64];
uint8_t PawnTwist[2][64];
const uint8_t FileToFile[8] = {0, 1, 2, 3, 3, 2, 1, 0};

uint64_t Binomial[7][64];
uint64_t PawnIdx[2][6][24];
uint64_t PawnFactorFile[6][4];
uint64_t PawnFactorRank[6][6];

static int fileOfSq(int sq) { return sq % 8; }
static int rankOfSq(int sq) { return sq / 8; }

// Square reduced into the triangle a1-d1-d4 by the eight board symmetries.
static int reduceToTriangle(int sq) {
    // Two mirrors and a diagonal flip: g5 (file 6, rank 4) becomes file 1, rank 3, then file 3,
    // rank 1, which is d2 = 11.
    int f = fileOfSq(sq), r = rankOfSq(sq);
    if (f >= 4) f = 7 - f;
    if (r >= 4) r = 7 - r;
    if (r > f) std::swap(f, r);
    return 8 * r + f;
}

static void initSymmetryTables() {
    // Triangle numbering: b1 c1 d1 c2 d2 d3, then the diagonal a1 b2 c3 d4.
    const int order[10] = {1, 2, 3, 10, 11, 19, 0, 9, 18, 27};
    for (int sq = 0; sq < 64; sq++) {
        int f = fileOfSq(sq), r = rankOfSq(sq);
        int reduced = reduceToTriangle(sq);
        for (int t = 0; t < 10; t++)
            if (order[t] == reduced) Triangle[sq] = uint8_t(t);
        FlipDiag[sq] = uint8_t(8 * f + r);
        OffDiag[sq] = int8_t(r > f ? 1 : r < f ? -1 : 0);
        // The a1-h8 diagonal gets 0 to 7 and the other one 8 to 15. Squares off both get 0 like
        // a1, so the value means something for diagonal squares only.
        Diag[sq] = uint8_t(f == r ? f : f + r == 7 ? 8 + r : 0);
    }
    // Below the diagonal, rank by rank; above it, the reflected value.
    int next = 0;
    for (int r = 0; r < 8; r++)
        for (int f = r + 1; f < 8; f++) LowerIdx[8 * r + f] = uint8_t(next++);
    // Needs the 28 values below the diagonal in place, as squares above it copy them. The diagonal
    // itself takes 28 to 35.
    for (int sq = 0; sq < 64; sq++) {
        int f = fileOfSq(sq), r = rankOfSq(sq);
        if (r > f) LowerIdx[sq] = LowerIdx[8 * f + r];
        if (r == f) LowerIdx[sq] = uint8_t(28 + f);
    }
}

static void initPawnTables() {
    for (int sq = 0; sq < 64; sq++) {
        int f = fileOfSq(sq), r = rankOfSq(sq);
        int m = std::min(f, 7 - f);
        if (r == 0 || r == 7) {
            Flap[0][sq] = Flap[1][sq] = PawnTwist[0][sq] = PawnTwist[1][sq] = 0;
            continue;
        }
        // Flap numbers the leading pawn's square, file by file in table 0 and rank by rank in
        // table 1, with mirrored files sharing a number: c4 gives 14 and 10.
        Flap[0][sq] = uint8_t(6 * m + (r - 1));
        Flap[1][sq] = uint8_t(4 * (r - 1) + m);
        // Twist gives the 48 pawn squares distinct ranks from 0 to 47, highest at a2. Table 0
        // sorts by distance from the edge first, table 1 by rank: c4 gives 19 and 27.
        PawnTwist[0][sq] = uint8_t(12 * (3 - m) + 2 * (6 - r) + (f < 4 ? 1 : 0));
        PawnTwist[1][sq] = uint8_t(8 * (6 - r) + (f < 4 ? 2 * (3 - f) + 1 : 2 * (f - 4)));
    }
}

static bool kingsAdjacentOrSame(int a, int b) {
    return std::abs(fileOfSq(a) - fileOfSq(b)) <= 1 && std::abs(rankOfSq(a) - rankOfSq(b)) <= 1;
}

static void initKingPairIndex() {
    // Must list the squares in the same order as initSymmetryTables, since both number the
    // triangle.
    const int firstKing[10] = {1, 2, 3, 10, 11, 19, 0, 9, 18, 27};
    for (int t = 0; t < 10; t++)
        for (int s = 0; s < 64; s++) KKIdx[t][s] = -1;
    int next = 0;
    // Numbers 339 pairs with the first king off the diagonal. The next two passes add 102 with the
    // second king below the diagonal and 21 with both on it, 462 in all. Pairs left at -1 are
    // illegal or have the second king above the diagonal, which a reflection brings below.
    for (int t = 0; t < 6; t++)
        for (int s = 0; s < 64; s++)
            if (!kingsAdjacentOrSame(firstKing[t], s)) KKIdx[t][s] = int16_t(next++);
    for (int t = 6; t < 10; t++)
        for (int s = 0; s < 64; s++)
            if (fileOfSq(s) > rankOfSq(s) && !kingsAdjacentOrSame(firstKing[t], s)) KKIdx[t][s] = int16_t(next++);
    for (int t = 6; t < 10; t++)
        for (int s = 0; s < 64; s++)
            if (fileOfSq(s) == rankOfSq(s) && !kingsAdjacentOrSame(firstKing[t], s)) KKIdx[t][s] = int16_t(next++);
}

static void initCountingTables() {
    for (int k = 0; k < 7; k++)
        for (int n = 0; n < 64; n++) {
            // When n < k one factor is 0, and so is the result. Dividing at the end is exact:
            // Binomial[2][5] = 20 / 2 = 10.
            uint64_t value = 1, divisor = 1;
            for (int i = 0; i < k; i++) {
                value *= uint64_t(n > i ? n - i : 0);
                divisor *= uint64_t(i + 1);
            }
            Binomial[k][n] = value / divisor;
        }
    // For i further pawns, each leading square adds the ways to put them on squares of lower
    // twist. Sums restart at each file, as each is its own sub-table; file a with i = 1 totals 47
    // + 45 + 43 + 41 + 39 + 37 = 252.
    for (int i = 0; i < 6; i++) {
        uint64_t s = 0;
        for (int j = 0; j < 24; j++) {
            PawnIdx[0][i][j] = s;
            s += Binomial[i][PawnTwist[0][(1 + j % 6) * 8 + j / 6]];
            if ((j + 1) % 6 == 0) {
                PawnFactorFile[i][j / 6] = s;
                s = 0;
            }
        }
    }
    // The same sums taken rank by rank, four files to a rank.
    for (int i = 0; i < 6; i++) {
        uint64_t s = 0;
        for (int j = 0; j < 24; j++) {
            PawnIdx[1][i][j] = s;
            s += Binomial[i][PawnTwist[1][(1 + j / 4) * 8 + j % 4]];
            if ((j + 1) % 4 == 0) {
                PawnFactorRank[i][j / 4] = s;
                s = 0;
            }
        }
    }
}

// Pawn tables must precede the counting tables, which read PawnTwist.
void initTbIndexTables() {
    initSymmetryTables();
    initPawnTables();
    initKingPairIndex();
    initCountingTables();
}
