// The prober's own move generator against the engine's legal moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "bitboards/bits.h"
#include "movegen/movegen.h"
#include "tablebase_test_support.h"
#include "tablebases/tablebases.h"
#include "tablebases/prober.h"
#include "test_support.h"

namespace {

// The engine's legal moves in the prober's coding.
std::set<TbMove> engineMoves(const std::string& fen) {
    Board board = boardFrom(fen);
    Move moves[MOVE_LIST_SIZE];
    // The test positions carry no castling rights, so mapping origin, destination and promotion is
    // enough to describe every move here.
    int count = genAllLegalMoves(&board, moves);
    std::set<TbMove> result;
    const int promotions[4] = {TB_PROMOTE_KNIGHT, TB_PROMOTE_BISHOP, TB_PROMOTE_ROOK, TB_PROMOTE_QUEEN};
    for (int i = 0; i < count; i++) {
        // The bits from 14 up index the piece in the order knight, bishop, rook, queen. They count
        // only for promotion moves, so the type is tested first and other moves get 0.
        int promotion = moveType(moves[i]) == PROMOTION_MOVE ? promotions[moves[i] >> 14] : 0;
        result.insert(tbMakeMove(moveFrom(moves[i]), moveTo(moves[i]), promotion));
    }
    return result;
}

// Returning a set drops order and duplicates, so the comparison is about which moves exist and not
// how the generator lists them.
std::set<TbMove> proberMoves(const std::string& fen) {
    std::vector<TbMove> moves = legalTbMoves(tbPositionFrom(fen));
    return std::set<TbMove>(moves.begin(), moves.end());
}

TEST(TablebaseMovegen, LegalMovesMatchTheEngine) {
    // In the second position d4xe3 lifts both the d4 and e4 pawns off the rank at once, which
    // opens the line from the rook on h4 to the king on a4.
    const char* fens[] = {
        "8/8/8/2k5/3pP3/8/8/4K3 b - e3 0 1",  // en passant
        "8/8/8/8/k2pP2R/8/8/4K3 b - e3 0 1",  // en passant exposing the king on the rank
        "3r4/4P3/8/8/8/2k5/8/4K3 w - - 0 1",  // promotions, with and without capture
        "8/8/8/8/8/2k5/4P3/4K1r1 w - - 0 1",  // pinned pawn may not push
        "8/8/8/8/8/2k5/p7/1R2K3 b - - 0 1",   // black promotions
        "4k3/8/8/8/8/8/4p3/4K3 w - - 0 1",    // king in check by a pawn
        "8/8/8/3q4/8/8/1N6/K1k5 w - - 0 1",   // sliders and knights
    };
    for (const char* fen : fens) EXPECT_EQ(proberMoves(fen), engineMoves(fen)) << fen;

    // Random placements of up to six men.
    std::mt19937 random(12345);
    const char letters[] = "QRBNPqrbnp";
    for (int round = 0; round < 400; round++) {
        std::string squares(64, '.');
        squares[random() % 64] = 'K';
        int sq;
        do sq = int(random() % 64);
        while (squares[sq] != '.');
        squares[sq] = 'k';
        // One to four extra men join the two kings, giving three to six in total.
        int extra = 1 + int(random() % 4);
        for (int i = 0; i < extra; i++) {
            do sq = int(random() % 56 + 8);
            while (squares[sq] != '.');
            squares[sq] = letters[random() % 10];
        }
        std::string fen;
        // FEN starts at rank 8, so ranks run downwards. Each empty square is written as its own
        // '1', so an empty rank becomes "11111111" and no run length has to be kept.
        for (int rank = 7; rank >= 0; rank--) {
            for (int file = 0; file < 8; file++)
                fen += squares[8 * rank + file] == '.' ? '1' : squares[8 * rank + file];
            if (rank) fen += '/';
        }
        fen += random() % 2 ? " w - - 0 1" : " b - - 0 1";
        Board board;
        initEngineOnce();
        // A rejected placement is dropped without a replacement, so fewer than 400 rounds may
        // reach the comparison.
        if (boardFromFEN(&board, fen.c_str(), 0) != nullptr) continue;  // side not to move in check
        EXPECT_EQ(proberMoves(fen), engineMoves(fen)) << fen;
    }
}

TEST(TablebaseMovegen, DoublePushSetsEnPassantOnlyWhenCapturable) {
    struct Case {
        const char* fen;
        TbMove move;
        int ep;
    };
    // Squares are 8 * rank + file, so e2-e4 is 12 to 28 and passes 20. The pawn on b4 does not
    // stand next to e4, so ep stays 0, meaning none.
    const Case cases[] = {
        {"8/8/8/8/3p4/8/4P3/k3K3 w - - 0 1", tbMakeMove(12, 28, 0), 20},  // d4 pawn can take on e3
        {"8/8/8/8/1p6/8/4P3/k3K3 w - - 0 1", tbMakeMove(12, 28, 0), 0},
        {"k3K3/4p3/8/5P2/8/8/8/8 b - - 0 1", tbMakeMove(52, 36, 0), 44},
    };
    for (const Case& c : cases) {
        TbPosition pos = tbPositionFrom(c.fen), next;
        EXPECT_TRUE(brontel_do_move(&next, &pos, c.move));
        EXPECT_EQ(next.ep, c.ep) << c.fen;
        // The FENs start with a clock of 0, so this shows that the pawn move does not advance it.
        EXPECT_EQ(next.rule50, 0);
    }
}

TEST(TablebaseMovegen, CapturePromotionsComeInQueenKnightRookBishopOrder) {
    TbPosition pos = tbPositionFrom("3r4/4P3/8/8/8/2k5/8/4K3 w - - 0 1");
    TbMove moves[TB_CAPTURE_LIST];
    TbMove* end = brontel_gen_captures(&pos, moves);
    std::vector<TbMove> captures(moves, end);
    // Vectors compare order and length. The quiet push to e8 (square 60) must therefore be absent,
    // while d8 (59) appears once for each promotion piece.
    std::vector<TbMove> expected = {tbMakeMove(52, 59, TB_PROMOTE_QUEEN), tbMakeMove(52, 59, TB_PROMOTE_KNIGHT),
                                    tbMakeMove(52, 59, TB_PROMOTE_ROOK), tbMakeMove(52, 59, TB_PROMOTE_BISHOP)};
    EXPECT_EQ(captures, expected);
}

TEST(TablebaseMovegen, BlockedPawnHasNoPush) {
    TbPosition pos = tbPositionFrom("8/8/8/8/8/4n3/4P3/k3K3 w - - 0 1");
    TbMove moves[TB_MOVE_LIST];
    TbMove* end = brontel_gen_moves(&pos, moves);
    // The knight on e3 (20) stops the single step and also the double step to 28, which passes
    // over it. Neither d3 nor f3 holds a man to capture, so no move at all may start from 12.
    for (TbMove* m = moves; m < end; m++) EXPECT_NE(tbMoveFrom(*m), 12);
}

}  // namespace
