// Random positions of every shipped material: WDL and DTZ must agree with
// a one-ply search over the children's own probes.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "bitboards/bits.h"
#include "tablebase_test_support.h"
#include "tablebases/prober.h"
#include "tablebases/tablebases.h"

namespace {

struct Child {
    int wdl;  // from the child's side to move
    bool zeroing;
    TbPosition pos;
};

// The ASSERT macros leave this function but not the test that called it, so callers look at
// HasFatalFailure afterwards.
void checkPosition(const TbPosition& pos) {
    int success;
    int wdl = probe_wdl(&pos, &success);
    ASSERT_NE(success, 0);
    int dtz = probe_dtz(&pos, &success);
    ASSERT_NE(success, 0);

    std::vector<Child> children;
    for (TbMove move : legalTbMoves(pos)) {
        Child child;
        brontel_do_move(&child.pos, &pos, move);
        child.wdl = probe_wdl(&child.pos, &success);
        ASSERT_NE(success, 0);
        // A quiet move raises the counter to at least 1, so a zero after the move marks a capture
        // or a pawn move.
        child.zeroing = child.pos.rule50 == 0;
        children.push_back(child);
    }
    auto any = [&](auto test) { return std::any_of(children.begin(), children.end(), test); };
    auto all = [&](auto test) { return std::all_of(children.begin(), children.end(), test); };

    // Without a legal move the position is mate, a loss of -2, or stalemate, a draw. The checks
    // below need at least one child: all() would hold for an empty list and any() would not.
    if (children.empty()) {
        EXPECT_EQ(wdl, brontel_is_check(&pos) ? -2 : 0);
        return;
    }
    EXPECT_EQ(dtz == 0, wdl == 0);
    EXPECT_EQ(dtz > 0, wdl > 0) << dtz;
    int distance = std::abs(dtz);
    // A distance over 100 half-moves is the mark of a win or loss that the fifty-move rule turns
    // into a draw: a distance of 100 belongs to 2 or -2, one of 101 to 1 or -1.
    EXPECT_EQ(distance > 100, wdl == 1 || wdl == -1) << dtz;

    // A child's value is seen from the opponent, so signs flip: a win of 2 needs some child at -2,
    // and a loss of -2 needs all children at 2. For a draw no child may be lost for the opponent
    // and at least one must be drawn.
    switch (wdl) {
    case 2: EXPECT_TRUE(any([](const Child& c) { return c.wdl == -2; })); break;
    case 1: EXPECT_TRUE(any([](const Child& c) { return c.wdl < 0; })); break;
    case 0:
        EXPECT_TRUE(all([](const Child& c) { return c.wdl >= 0; }));
        EXPECT_TRUE(any([](const Child& c) { return c.wdl == 0; }));
        break;
    case -1: EXPECT_TRUE(all([](const Child& c) { return c.wdl > 0; })); break;
    case -2: EXPECT_TRUE(all([](const Child& c) { return c.wdl == 2; })); break;
    }

    // Along the best move the distance drops by one ply (a zeroing move or a
    // mate counts as distance 0 after it); tables that count in moves may
    // round each value down by one.
    auto distanceAfter = [&](const Child& c) {
        return c.zeroing || tbIsMate(&c.pos) ? 0 : std::abs(probe_dtz(&c.pos, &success));
    };
    // The winner takes the shortest way among the moves that keep the full win. If no child is at
    // -2, best stays 1000 and the difference goes negative, which fails the check.
    if (wdl == 2) {
        int best = 1000;
        for (const Child& c : children)
            if (c.wdl == -2) best = std::min(best, distanceAfter(c));
        // True distances of 6 and 5 differ by 1. If the tables round the first down, the
        // difference is 5 - 5 = 0; if they round the second down, it is 6 - 4 = 2. Hence the range
        // from 0 to 2.
        EXPECT_GE(distance - best, 0);
        EXPECT_LE(distance - best, 2);
    }
    // The loser holds out as long as possible, so here the largest distance among all children
    // counts.
    if (wdl == -2) {
        int longest = 0;
        for (const Child& c : children) longest = std::max(longest, distanceAfter(c));
        EXPECT_GE(distance - longest, 0);
        EXPECT_LE(distance - longest, 2);
    }
}

TEST(TablebaseConsistency, ProbesAgreeWithOnePlySearch) {
    if (!syzygyAvailable()) GTEST_SKIP() << missingTablesReason();
    loadTablebases(syzygyDir());
    std::mt19937 random(20261222);
    std::vector<std::string> tables = shippedTables();
    ASSERT_FALSE(tables.empty());
    for (const std::string& table : tables)
        for (int i = 0; i < 96; i++) {
            std::string fen = randomPosition(table, random);
            // The trace adds the FEN to any failure inside checkPosition, whose own messages do
            // not name the position.
            SCOPED_TRACE(fen);
            TbPosition pos = tbPositionFrom(fen);
            checkPosition(pos);
            if (HasFatalFailure()) return;
        }
}

// En-passant positions are not stored in the tables; the probes must
// resolve them through the capture.
TEST(TablebaseConsistency, EnPassantPositionsAgreeWithOnePlySearch) {
    if (!syzygyAvailable()) GTEST_SKIP() << missingTablesReason();
    loadTablebases(syzygyDir());
    std::mt19937 random(4242);
    int enPassantPositions = 0;
    for (int round = 0; round < 300; round++) {
        // A pawn on its second rank beside whose double-push square an enemy pawn waits.
        int file = int(random() % 8), side = file == 0 ? 1 : file == 7 ? -1 : (random() % 2 ? 1 : -1);
        bool white = random() % 2;
        // Squares count from a1 = 0, eight to a rank. For White with file 4 and side -1, from is
        // 12 (e2) and enemy is 27 (d4), so the push to 28 (e4) lands beside the enemy pawn.
        int from = white ? 8 + file : 48 + file, enemy = white ? 24 + file + side : 32 + file + side;
        int kings[2];
        for (int& king : kings) {
            // Draws are repeated until the king stands off both pawns and off the two squares the
            // push needs. The second king must also not share or touch the first king's square;
            // that part is skipped for the first king, as kings[1] is not set yet.
            do king = int(random() % 64);
            while (king == from || king == enemy || king == (white ? from + 8 : from - 8) ||
                   king == (white ? from + 16 : from - 16) ||
                   (&king == &kings[1] && (king == kings[0] || (std::abs(king % 8 - kings[0] % 8) <= 1 &&
                                                                std::abs(king / 8 - kings[0] / 8) <= 1))));
        }
        std::string squares(64, '1');
        squares[from] = white ? 'P' : 'p';
        squares[enemy] = white ? 'p' : 'P';
        squares[kings[0]] = 'K';
        squares[kings[1]] = 'k';
        std::string fen;
        // FEN lists rank 8 first, so the ranks are taken from the top down, with no slash after
        // the last. Empty squares stay single '1' characters and are not merged into runs.
        for (int rank = 7; rank >= 0; rank--) fen += squares.substr(8 * rank, 8) + (rank ? "/" : "");
        fen += white ? " w - - 0 1" : " b - - 0 1";
        Board board;
        // A null result means the FEN was accepted; a refused random position is simply skipped.
        if (boardFromFEN(&board, fen.c_str(), 0) != nullptr) continue;
        TbPosition pos = tbPositionFromBoard(&board, 0), next;
        // The round also ends here if the push is illegal or sets no en-passant square, since only
        // a position with ep set tests what is meant.
        if (!brontel_do_move(&next, &pos, tbMakeMove(from, white ? from + 16 : from - 16, 0)) || !next.ep) continue;
        SCOPED_TRACE(fen + " then the double push");
        checkPosition(next);
        enPassantPositions++;
        if (HasFatalFailure()) return;
    }
    // Rounds may be skipped at two places above, so this makes sure that more than a third of the
    // 300 were really checked.
    EXPECT_GT(enPassantPositions, 100);
}

}  // namespace
