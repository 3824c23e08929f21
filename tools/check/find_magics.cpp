// Finds the slider multiplication factors and prints src/bitboards/magics.cpp.
// The first-rank factors are fixed; the others come from a seeded search, so
// every run prints the same file:  build/find-magics > src/bitboards/magics.cpp
#include <cstdio>
#include <vector>

#include "bitboards/attacks.h"

// The state must stay nonzero: these shifts and xors map zero to zero, so a zero seed would yield
// only zeros. Another seed changes the searched factors that are printed.
static uint64_t state = 0x5EED5EED12345678ull;
static uint64_t nextRandom() {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1Dull;
}

// Each subset is hashed to the top popcount(mask) bits of its product with factor; a 12-bit mask
// gives shift 52 and 4096 slots. Two subsets may share a slot if their attack sets are equal. The
// mask needs at least one bit, since a shift by 64 is undefined.
static bool factorWorks(uint64_t factor, Bitboard mask, const std::vector<Bitboard>& subsets,
                        const std::vector<Bitboard>& attacks) {
    const int shift = 64 - popcount(mask);
    std::vector<Bitboard> seen(size_t(1) << popcount(mask), 0);
    std::vector<char> used(seen.size(), 0);
    for (size_t i = 0; i < subsets.size(); i++) {
        uint64_t index = (subsets[i] * factor) >> shift;
        if (used[index] && seen[index] != attacks[i]) return false;
        used[index] = 1, seen[index] = attacks[i];
    }
    return true;
}

static uint64_t findFactor(int sq, const int directions[4][2], uint64_t fixed) {
    const Bitboard mask = relevantOccupancyMask(sq, directions);
    std::vector<Bitboard> subsets, attacks;
    Bitboard subset = 0;
    do {
        subsets.push_back(subset);
        attacks.push_back(slideAttacks(sq, subset, directions));
        // Steps through every subset of mask, the borrow skipping the bits outside it. For mask
        // 101 the values run 000, 001, 100, 101 and back to 000, which ends the loop.
        subset = (subset - mask) & mask;
    } while (subset);
    if (fixed) {
        if (!factorWorks(fixed, mask, subsets, attacks)) std::fprintf(stderr, "fixed factor of %d fails\n", sq);
        return fixed;
    }
    for (;;) {
        // Three draws ANDed leave each bit set with a chance of 1/8, so about 8 of 64 bits.
        uint64_t candidate = nextRandom() & nextRandom() & nextRandom();
        // A cheap test before the full one: a product with few bits in its top byte spreads the
        // subsets badly over the index.
        if (popcount((mask * candidate) >> 56) < 6) continue;
        if (factorWorks(candidate, mask, subsets, attacks)) return candidate;
    }
}

static void printTable(const char* name, const int directions[4][2], const uint64_t* firstRank) {
    std::printf("const uint64_t %s[64] = {\n", name);
    for (int sq = 0; sq < 64; sq++) {
        // Zero asks findFactor to search; squares 0 to 7 pass their given factor.
        uint64_t factor = findFactor(sq, directions, sq < 8 ? firstRank[sq] : 0);
        std::printf("%s0x%016llXull,%s", sq % 4 ? " " : "    ", (unsigned long long)factor, sq % 4 == 3 ? "\n" : "");
    }
    std::printf("};\n");
}

int main() {
    static const uint64_t RookFirstRank[8] = {0xA180022080400230ull, 0x0040100040022000ull, 0x0080088020001002ull,
                                              0x0080080280841000ull, 0x4200042010460008ull, 0x04800A0003040080ull,
                                              0x0400110082041008ull, 0x008000A041000880ull};
    static const uint64_t BishopFirstRank[8] = {0xFFEDF9FD7CFCFFFFull, 0xFC0962854A77F576ull, 0x5822022042000000ull,
                                                0x2CA804A100200020ull, 0x0204042200000900ull, 0x2002121024000002ull,
                                                0xFC0A66C64A7EF576ull, 0x7FFDFDFCBD79FFFFull};
    std::printf("// Slider multiplication factors, written by tools/check/find_magics.cpp.\n");
    std::printf("// clang-format off\n");  // the layout is this tool's: it rewrites the file
    std::printf("#include \"bitboards/attacks.h\"\n\n");
    // Both tables draw from the same random state, so swapping these calls would change the
    // searched factors.
    printTable("BishopMagics", BishopDirections, BishopFirstRank);
    std::printf("\n");
    printTable("RookMagics", RookDirections, RookFirstRank);
    return 0;
}
