// Geometry masks, leaper tables and slider lookups.
#include <gtest/gtest.h>

#include "bitboards/attacks.h"
#include "bitboards/masks.h"
#include "board/board.h"
#include "test_support.h"

namespace {

// Checks the attack and mask functions by comparing their bitboards with sets of squares written
// out by hand in algebraic names. Small helpers turn such names into bitboards, and a shared
// fixture runs the engine's set-up before the first test, so the tables are filled when the cases
// are evaluated. Slider lookups are also compared with a square-by-square slide on pseudo-random
// occupancies, and the attack queries run on small positions read from FEN.
Bitboard squares(std::initializer_list<const char*> names) {
    Bitboard b = 0;
    for (const char* n : names) b |= bit(square(n[1] - '1', n[0] - 'a'));
    return b;
}

// Every square from a to b inclusive, walking along a rank or file.
Bitboard line(const char* from, const char* to) {
    // Taking min and max on both axes lets the corners come in either order. When both rank and
    // file differ the result is a filled rectangle: line("f1", "h3") gives the nine squares of
    // files f to h on ranks 1 to 3.
    Bitboard b = 0;
    int f0 = from[0] - 'a', r0 = from[1] - '1', f1 = to[0] - 'a', r1 = to[1] - '1';
    for (int r = std::min(r0, r1); r <= std::max(r0, r1); r++)
        for (int f = std::min(f0, f1); f <= std::max(f0, f1); f++) b |= bit(square(r, f));
    return b;
}

class Bitboards : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initEngineOnce(); }
};

}  // namespace

TEST_F(Bitboards, GeometryMasks) {
    // The rows are computed inside the test body, after the suite's set-up. Edge squares are the
    // telling ones: the king area of h1 equals that of g1, f1 to h3, because it is shifted inward
    // to stay three files wide, while for white on e8 the rank beyond the board is simply lost.
    struct Case {
        const char* name;
        Bitboard got, want;
    } cases[] = {
        {"between a1 h8", bitsBetweenMasks(sq("a1"), sq("h8")), squares({"b2", "c3", "d4", "e5", "f6", "g7"})},
        {"between a1 b3", bitsBetweenMasks(sq("a1"), sq("b3")), 0},
        {"between e1 e2", bitsBetweenMasks(sq("e1"), sq("e2")), 0},
        {"between a1 a8", bitsBetweenMasks(sq("a1"), sq("a8")), line("a2", "a7")},
        {"king area white g1", kingAreaMasks(WHITE, sq("g1")), line("f1", "h3")},
        {"king area white h1", kingAreaMasks(WHITE, sq("h1")), line("f1", "h3")},
        {"king area white a1", kingAreaMasks(WHITE, sq("a1")), line("a1", "c3")},
        {"king area white e8", kingAreaMasks(WHITE, sq("e8")), line("d7", "f8")},
        {"king area black e8", kingAreaMasks(BLACK, sq("e8")), line("d6", "f8")},
        {"forward ranks white 0", forwardRanksMasks(WHITE, 0), ~0ull},
        {"forward ranks black 7", forwardRanksMasks(BLACK, 7), ~0ull},
        {"forward file white e4", forwardFileMasks(WHITE, sq("e4")), line("e4", "e8")},
        {"forward file black e4", forwardFileMasks(BLACK, sq("e4")), line("e1", "e4")},
        {"passed white e4", passedPawnMasks(WHITE, sq("e4")), line("d5", "f8")},
        {"outpost white e4", outpostSquareMasks(WHITE, sq("e4")), line("d5", "d8") | line("f5", "f8")},
        {"passed white a7", passedPawnMasks(WHITE, sq("a7")), squares({"a8", "b8"})},
        {"connected white e4", pawnConnectedMasks(WHITE, sq("e4")), squares({"d3", "f3", "d4", "f4"})},
        {"connected white a2", pawnConnectedMasks(WHITE, sq("a2")), squares({"b1", "b2"})},
        {"connected black h7", pawnConnectedMasks(BLACK, sq("h7")), squares({"g7", "g8"})},
        {"pawn white a2", pawnAttacks(WHITE, sq("a2")), squares({"b3"})},
        {"pawn white e1", pawnAttacks(WHITE, sq("e1")), squares({"d2", "f2"})},
        {"pawn white h8", pawnAttacks(WHITE, sq("h8")), 0},
        {"pawn black e8", pawnAttacks(BLACK, sq("e8")), squares({"d7", "f7"})},
        {"knight a1", knightAttacks(sq("a1")), squares({"b3", "c2"})},
        {"king a1", kingAttacks(sq("a1")), squares({"a2", "b1", "b2"})},
        {"rook a1 empty", rookAttacks(sq("a1"), 0), line("a2", "a8") | line("b1", "h1")},
        {"rook a1 blocked", rookAttacks(sq("a1"), squares({"a3", "c1", "h8"})), squares({"a2", "a3", "b1", "c1"})},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;

    // No connected pawn is possible for a square on the first or last rank, where pawns never
    // stand, so the mask must be empty there for both colours.
    for (int s = 0; s < 64; s++) {
        if (rankOf(s) == 0 || rankOf(s) == 7) {
            EXPECT_EQ(pawnConnectedMasks(WHITE, s), 0u);
            EXPECT_EQ(pawnConnectedMasks(BLACK, s), 0u);
        }
    }
}

TEST_F(Bitboards, DistancesAndFiles) {
    EXPECT_EQ(distanceBetween(sq("a1"), sq("h8")), 7);
    // The distance counts king steps, the larger of the file and rank differences: a1 to b3 is
    // max(1, 2) = 2.
    EXPECT_EQ(distanceBetween(sq("a1"), sq("b3")), 2);
    EXPECT_EQ(KingPawnFileDistance[3][0], 0);
    // The second index is a set of files, one bit each: 0x81 holds files a and h. From file d (3)
    // they are 3 and 4 away, and the nearer one counts.
    EXPECT_EQ(KingPawnFileDistance[3][0x81], 3);
    EXPECT_EQ(KingPawnFileDistance[0][0x80], 7);
    EXPECT_EQ(openFileCount(0), 8);
    EXPECT_EQ(openFileCount(squares({"a2", "a7"})), 7);
    // Files e to h fold onto d to a and ranks count from the given side, four squares to a rank:
    // h1 gives 0, e8 for black gives 3, and d8 for white gives 7 * 4 + 3 = 31.
    EXPECT_EQ(relativeSquare32(WHITE, sq("h1")), 0);
    EXPECT_EQ(relativeSquare32(BLACK, sq("e8")), 3);
    EXPECT_EQ(relativeSquare32(WHITE, sq("d8")), 31);
    // Masks leave out the far edge squares, since a blocker there cannot change the attack set: a
    // rook on a1 keeps a2 to a7 and b1 to g1, which makes 12.
    EXPECT_EQ(popcount(RookTable[sq("a1")].mask), 12);
    EXPECT_EQ(popcount(RookTable[sq("d4")].mask), 10);
    EXPECT_EQ(popcount(BishopTable[sq("d4")].mask), 9);
    EXPECT_EQ(popcount(BishopTable[sq("a1")].mask), 6);
}

TEST_F(Bitboards, SliderLookupsMatchSlowSlideOnRandomOccupancies) {
    // The seed must not be zero, because xorshift would then return zero forever. Being fixed, it
    // repeats the same occupancies on each run.
    uint64_t state = 12345;
    auto next = [&] {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        return state;
    };
    for (int s = 0; s < 64; s++)
        for (int i = 0; i < 400; i++) {
            // ANDing two draws leaves about a quarter of the bits set, some 16 occupied squares,
            // so that sliders have both open lines and blockers.
            Bitboard occupied = next() & next();
            ASSERT_EQ(bishopAttacks(s, occupied), slideAttacks(s, occupied, BishopDirections)) << s;
            ASSERT_EQ(rookAttacks(s, occupied), slideAttacks(s, occupied, RookDirections)) << s;
        }
}

TEST_F(Bitboards, AttackQueriesOnBoards) {
    Board rooks = boardFrom("4k3/8/8/8/8/8/4R3/4R2K b - - 0 1");
    // The colour names the side under attack, not the attacker: white's rooks attack e3 and e7
    // here although BLACK is passed.
    EXPECT_TRUE(squareIsAttacked(&rooks, BLACK, sq("e3")));
    EXPECT_TRUE(squareIsAttacked(&rooks, BLACK, sq("e7")));
    Board blocked = boardFrom("4k3/8/8/8/4p3/8/4R3/4R2K b - - 0 1");
    EXPECT_FALSE(squareIsAttacked(&blocked, BLACK, sq("e5")));

    Board pawns = boardFrom("4k3/8/8/4p3/3P4/8/8/4K3 w - - 0 1");
    Bitboard occupied = occupiedSquares(&pawns);
    EXPECT_TRUE(allAttackersToSquare(&pawns, occupied, sq("d4")) & bit(sq("e5")));
    EXPECT_TRUE(allAttackersToSquare(&pawns, occupied, sq("e5")) & bit(sq("d4")));

    Board pinnedRook = boardFrom("3rk3/8/8/8/8/8/3N4/3QK3 w - - 0 1");
    // Lifting the knight on d2 would open the d-file to the rook on d8, so that rook is reported.
    // A queen in the same place is not.
    EXPECT_EQ(discoveredAttacks(&pinnedRook, sq("d1"), WHITE), bit(sq("d8")));
    Board pinnedQueen = boardFrom("3qk3/8/8/8/8/8/3N4/3QK3 w - - 0 1");
    EXPECT_EQ(discoveredAttacks(&pinnedQueen, sq("d1"), WHITE), 0u);
}
