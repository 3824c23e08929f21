// Reading and writing FEN, including the input a front end should not send.
#include <gtest/gtest.h>

#include <cstring>

#include "board/placement.h"
#include "test_support.h"

TEST(Fen, StartPositionFieldsAndRoundTrip) {
    Board board = boardFrom(StartPosition);
    EXPECT_EQ(board.turn, WHITE);
    EXPECT_EQ(board.castleRooks, bit(sq("a1")) | bit(sq("h1")) | bit(sq("a8")) | bit(sq("h8")));
    EXPECT_EQ(board.epSquare, NO_SQUARE);
    EXPECT_EQ(board.halfMoveCounter, 0);
    EXPECT_EQ(board.fullMoveCounter, 1);
    EXPECT_EQ(board.kingAttackers, 0u);
    EXPECT_FALSE(board.chess960);
    EXPECT_EQ(board.psqtmat, 0);
    EXPECT_EQ(fenOf(board), StartPosition);
}

TEST(Fen, RoundTripsOfVariedPositions) {
    for (const char* fen :
         {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
          "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
          "bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w GEge - 0 1", "8/8/8/8/8/8/8/K6k b - - 57 120"})
        EXPECT_EQ(fenOf(boardFrom(fen)), fen);
}

TEST(Fen, KeysFollowTheirDefinitions) {
    initEngineOnce();
    EXPECT_EQ(ZobristKeys[0][0], 0x083610FB1CD7C6A5ull);
    EXPECT_EQ(ZobristKeys[1][0], 0xA37F944BE9DFC323ull);
    EXPECT_EQ(ZobristKeys[0][1], 0xF6ABBE2515A93CBBull);
    EXPECT_EQ(ZobristTurnKey, 0x2DBAF1D3B7ABD57Aull);

    Board white = boardFrom("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    Board black = boardFrom("4k3/8/8/8/8/8/8/4K3 b - - 0 1");
    EXPECT_EQ(white.hash ^ black.hash, ZobristTurnKey);
    EXPECT_EQ(white.pawnKingHash, black.pawnKingHash);

    Board pushed = boardFrom("4k3/8/8/8/4P3/8/8/4K3 b - - 0 1");
    Board withEp = boardFrom("4k3/8/8/8/4P3/8/8/4K3 b - e3 0 1");
    EXPECT_EQ(withEp.epSquare, sq("e3"));
    EXPECT_EQ(withEp.hash ^ pushed.hash, ZobristEnpassKeys[4]);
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
        // A repeated letter, or a file letter naming the same rook, is the same right.
        {"r3k2r/8/8/8/8/8/8/R3K2R w KKQ - 0 1", bit(sq("a1")) | bit(sq("h1")), 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkqKQkq - 0 1", bit(sq("a1")) | bit(sq("h1")) | bit(sq("a8")) | bit(sq("h8")), 0},
        {"4k3/8/8/8/8/8/8/1R2K1R1 w KGK - 0 1", bit(sq("g1")), 1},
        // Rights whose rook is missing, or whose king left its first rank, are dropped.
        {"r3k3/8/8/8/8/8/8/4K2R w KQkq - 0 1", bit(sq("h1")) | bit(sq("a8")), 0},
        {"r3k2r/8/8/8/8/8/4K3/R6R w KQkq - 0 1", bit(sq("a8")) | bit(sq("h8")), 0},
        {"4k3/8/8/8/8/8/8/R3K3 w C - 0 1", 0, 0},
    };
    for (const Case& c : cases) {
        Board board = boardFrom(c.fen);
        EXPECT_EQ(board.castleRooks, c.rooks) << c.fen;
        EXPECT_EQ(board.chess960, c.chess960) << c.fen;
    }
    EXPECT_TRUE(boardFrom("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", true).chess960);
}

// Promotions explain extra pieces as long as each costs a missing pawn.
TEST(Fen, MaterialThatPromotionsExplainIsAccepted) {
    for (const char* fen :
         {"1k6/8/8/8/8/Q7/QQQQQQQQ/K7 b - - 0 1", "4k3/8/8/8/8/8/PPPPPPP1/RNNNK3 w - - 0 1",
          "7k/8/8/8/8/8/PP6/RRRRRRRK w - - 0 1", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPP1/RNBQKQNR w KQkq - 0 1",
          "1k6/8/8/8/8/8/8/BBBBBBBK w - - 0 1", "rnbqkbnr/ppp1pppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"})
        EXPECT_EQ(fenOf(boardFrom(fen)), fen);
}

// A square is kept only where a pawn of the side not to move just made a
// double step; any other square of a board reads as "-".
TEST(Fen, EnpassantSquaresOnlyWhereADoubleStepEnded) {
    struct Case {
        const char* fen;
        const char* square;
    } cases[] = {
        {"4k3/8/8/3Pp3/8/8/8/4K3 w - e6 0 1", "e6"},  {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", "e3"},
        {"4k3/8/8/3P4/8/8/8/4K3 w - e6 0 1", "-"},     // no pawn beyond the square
        {"4k3/8/8/3PP3/8/8/8/4K3 w - e6 0 1", "-"},    // the pawn beyond is the mover's
        {"4k3/4p3/8/3Pp3/8/8/8/4K3 w - e6 0 1", "-"},  // the pawn's origin is occupied
        {"4k3/8/4n3/3Pp3/8/8/8/4K3 w - e6 0 1", "-"},  // the square itself is occupied
        {"4k3/8/8/3Pp3/8/8/8/4K3 w - e3 0 1", "-"},    // the wrong rank for the side to move
        {"4k3/8/8/8/8/8/8/4K3 w - e3 0 1", "-"},
    };
    for (const Case& c : cases) {
        Board board = boardFrom(c.fen);
        char text[3];
        squareToString(board.epSquare, text);
        EXPECT_STREQ(text, c.square) << c.fen;
        std::string withoutSquare = c.fen;
        withoutSquare.replace(withoutSquare.find(" e", withoutSquare.find(' ') + 1), 3, " -");
        Board noSquare = boardFrom(withoutSquare);
        EXPECT_EQ(board.hash == noSquare.hash, std::string(c.square) == "-") << c.fen;
    }
}

TEST(Fen, MissingCountersReadAsZeroAndOne) {
    Board board = boardFrom("4k3/8/8/8/8/8/8/4K3 w - -");
    EXPECT_EQ(board.halfMoveCounter, 0);
    EXPECT_EQ(board.fullMoveCounter, 1);
}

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
        "4k3/8/8/8/8/8/8/4K3 w - i6 0 1",
        "4k3/8/8/8/8/8/8/4K3 w - e9 0 1",
        "4k3/8/8/8/8/8/8/4K3 w - e 0 1",
        "4k3/8/8/8/8/8/8/4K3 w - e66 0 1",
        "\xff\xfe/8/8 w - - 0 1",
        // Material no game reaches: too many men, too many pawns, more
        // promoted pieces of some kind than missing pawns.
        "QQQQQQnk/Q4Qpp/Q5QQ/Q6Q/Q6Q/Q6Q/Q6Q/KQQQQQQQ w - - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/N7/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKQNR w KQkq - 0 1",
        "4k3/8/8/8/8/8/PPPPPPP1/NNNN1K2 w - - 0 1",
        "4k3/8/8/8/8/8/PPPPPP2/BBBBBK2 w - - 0 1",
        "4k3/8/8/8/8/8/PPPPPPP1/RRRR1K2 w - - 0 1",
        "4k3/8/8/8/8/8/PPPPPPPP/QQ3K2 w - - 0 1",
        "qq2k3/pppppppp/8/8/8/8/8/4K3 b - - 0 1",
    };
    for (const char* fen : bad) {
        Board board = boardFrom(StartPosition);
        const char* error = boardFromFEN(&board, fen, 0);
        EXPECT_NE(error, nullptr) << fen;
        EXPECT_EQ(fenOf(board), StartPosition) << fen;
    }
}
