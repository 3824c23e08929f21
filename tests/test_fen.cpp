// Reading and writing FEN, including the input a front end should not send.
#include <gtest/gtest.h>

#include <cstring>

#include "board/zobrist.h"
#include "test_support.h"

TEST(Fen, StartPositionFieldsAndRoundTrip) {
    Board board = boardFrom(StartPosition);
    EXPECT_EQ(board.turn, WHITE);
    // Castling rights are kept as the squares of the rooks concerned, not as four flags.
    EXPECT_EQ(board.castleRooks, bit(sq("a1")) | bit(sq("h1")) | bit(sq("a8")) | bit(sq("h8")));
    EXPECT_EQ(board.epSquare, NO_SQUARE);
    EXPECT_EQ(board.halfMoveCounter, 0);
    EXPECT_EQ(board.fullMoveCounter, 1);
    EXPECT_EQ(board.kingAttackers, 0u);
    EXPECT_FALSE(board.chess960);
    // Both sides have mirrored material and placement, so their terms cancel.
    EXPECT_EQ(board.psqtmat, 0);
    EXPECT_EQ(fenOf(board), StartPosition);
}

TEST(Fen, RoundTripsOfVariedPositions) {
    for (const char* fen : {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                            "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
                            "bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w GEge - 0 1",
                            "8/8/8/8/8/8/8/K6k b - - 57 120"})
        EXPECT_EQ(fenOf(boardFrom(fen)), fen);
}

// The fixed constants pin the generated keys: a change to the generator or its fill order shows up
// here. The rest checks how keys combine, using boards that differ in a single field.
TEST(Fen, KeysFollowTheirDefinitions) {
    initEngineOnce();
    EXPECT_EQ(ZobristKeys[0][0], 0x083610FB1CD7C6A5ull);
    EXPECT_EQ(ZobristKeys[1][0], 0xA37F944BE9DFC323ull);
    EXPECT_EQ(ZobristKeys[0][1], 0xF6ABBE2515A93CBBull);
    EXPECT_EQ(ZobristTurnKey, 0x2DBAF1D3B7ABD57Aull);

    Board white = boardFrom("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    Board black = boardFrom("4k3/8/8/8/8/8/8/4K3 b - - 0 1");
    // Only the side to move differs, so XOR leaves just the turn key. The pawn-king key ignores
    // the side.
    EXPECT_EQ(white.hash ^ black.hash, ZobristTurnKey);
    EXPECT_EQ(white.pawnKingHash, black.pawnKingHash);

    Board withEp = boardFrom("4k3/8/8/8/8/8/8/4K3 b - e3 0 1");
    EXPECT_EQ(withEp.epSquare, sq("e3"));
    // En passant keys are indexed by file, and e is file 4. The square is kept and hashed although
    // no black pawn could capture there.
    EXPECT_EQ(withEp.hash ^ black.hash, ZobristEnpassKeys[4]);
}

TEST(Fen, CastlingLetters) {
    struct Case {
        const char* fen;
        Bitboard rooks;
        bool chess960;
    } cases[] = {
        {"bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w GEge - 0 1",
         bit(sq("e1")) | bit(sq("g1")) | bit(sq("e8")) | bit(sq("g8")), 1},
        // K and Q take the outermost rooks, wherever they stand.
        {"4k3/8/8/8/8/8/8/1R2K1R1 w KQ - 0 1", bit(sq("b1")) | bit(sq("g1")), 1},
        // A repeated letter cancels itself.
        {"r3k2r/8/8/8/8/8/8/R3K2R w KKQ - 0 1", bit(sq("a1")), 0},
        // Rights whose rook is missing, or whose king left its first rank, are dropped.
        {"r3k3/8/8/8/8/8/8/4K2R w KQkq - 0 1", bit(sq("h1")) | bit(sq("a8")), 0},
        {"r3k2r/8/8/8/8/8/4K3/R6R w KQkq - 0 1", bit(sq("a8")) | bit(sq("h8")), 0},
        {"4k3/8/8/8/8/8/8/R3K3 w C - 0 1", 0, 0},
    };
    // boardFrom passes chess960 as false here, so a 1 in the table is deduced from the position:
    // rooks on b1 and g1 switch it on, while rights on the usual corners leave it off.
    for (const Case& c : cases) {
        Board board = boardFrom(c.fen);
        EXPECT_EQ(board.castleRooks, c.rooks) << c.fen;
        EXPECT_EQ(board.chess960, c.chess960) << c.fen;
    }
    // An explicit request wins even when the rights are the standard ones.
    EXPECT_TRUE(boardFrom("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", true).chess960);
}

// Only the two counters are optional; a FEN that ends before the en passant field is rejected in
// the next test.
TEST(Fen, MissingCountersReadAsZeroAndOne) {
    Board board = boardFrom("4k3/8/8/8/8/8/8/4K3 w - -");
    EXPECT_EQ(board.halfMoveCounter, 0);
    EXPECT_EQ(board.fullMoveCounter, 1);
}

// Covers missing fields, wrong rank counts and widths, missing or extra kings, pawns on back
// ranks, a side not to move that stands in check, and en passant squares that are malformed or on
// the wrong rank for the side to move.
TEST(Fen, MalformedPositionsAreRejectedAndLeaveTheBoardAlone) {
    const char* bad[] = {
        "",
        "4k3/8/8/8/8/8/8/4K3 w -",
        "4k3/8/8/8/8/8/8/4K3",
        "4k3/8/8/8/8/8/8 w - - 0 1",
        "4k3/8/8/8/8/8/8/8/4K3 w - - 0 1",
        "4k3/9/8/8/8/8/8/4K3 w - - 0 1",
        "4k3/7/8/8/8/8/8/4K3 w - - 0 1",
        "4k3/ppppppppp/8/8/8/8/8/4K3 w - - 0 1",
        "8/8/8/8/8/8/8/4K3 w - - 0 1",
        "4k3/8/8/8/8/8/8/4KK2 w - - 0 1",
        "4k3/8/8/8/8/8/8/3PK3 w - - 0 1",
        "3pk3/8/8/8/8/8/8/4K3 w - - 0 1",
        "4k3/8/8/8/8/8/8/4K2r b - - 0 1",
        "4k3/8/8/8/8/8/8/4K3 w - e3 0 1",
        "4k3/8/8/8/8/8/8/4K3 w - i6 0 1",
        "4k3/8/8/8/8/8/8/4K3 w - e 0 1",
        "4k3/8/8/8/8/8/8/4K3 w - e66 0 1",
        "\xff\xfe/8/8 w - - 0 1",
    };
    for (const char* fen : bad) {
        // A fresh, known position each time, so that any visible write by a rejected parse changes
        // the FEN compared below.
        Board board = boardFrom(StartPosition);
        const char* error = boardFromFEN(&board, fen, 0);
        EXPECT_NE(error, nullptr) << fen;
        EXPECT_EQ(fenOf(board), StartPosition) << fen;
    }
}
