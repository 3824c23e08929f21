// Making and taking back moves: every field kept incrementally must equal
// what reading the resulting position from FEN gives.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "bitboards/attacks.h"
#include "board/makemove.h"
#include "movegen/movegen.h"
#include "test_support.h"

namespace {

// Plays pseudo-random legal games from these starts and checks at each ply that the updated board
// equals one read afresh from its own FEN, and that taking the move back restores the earlier
// board. The starts cover castling in both modes, promotions and en passant. Shorter tests then
// pin down single rules with known results: when an en passant square is set, what castling and
// rook moves do to the rights, and how the move counter runs.
const char* const Starts[] = {
    StartPosition,
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w GEge - 0 1",
    "1rqbkrbn/1ppppp1p/1n6/p1N3p1/8/2P4P/PP1PPPP1/1RQBKRBN w FBfb - 0 9",
};

// The undo record dies with the call, so a move played through here cannot be taken back.
void play(Board* board, const char* text) {
    UndoInfo undo;
    applyMove(board, moveNamed(*board, text), &undo);
}

}  // namespace

TEST(MakeMove, RandomGamesKeepEveryFieldEqualToTheFenReading) {
    // The fixed seed replays the same games, so a failure can be reproduced.
    std::mt19937 random(2026);
    int checked = 0;
    for (const char* start : Starts)
        for (int game = 0; game < 40; game++) {
            Board board = boardFrom(start);
            for (int ply = 0; ply < 120; ply++) {
                Move moves[MOVE_LIST_SIZE];
                int size = genAllLegalMoves(&board, moves);
                // Mate or stalemate ends the game. The check must come before the modulo below,
                // which would otherwise divide by zero.
                if (!size) break;
                Move move = moves[random() % size];

                Board before = board;
                UndoInfo undo;
                applyMove(&board, move, &undo);

                // Reading back the FEN gives the same keys and state; the FEN
                // carries the castling mode, so Chess960 boards read back alike.
                Board reread = boardFrom(fenOf(board), board.chess960);
                std::string where = std::string(start) + " then " + fenOf(board);
                expectSamePosition(board, reread, where);

                revertMove(&board, move, &undo);
                expectSamePosition(board, before, "reverting " + where);
                // Compared with the earlier copy only, since a FEN carries no record of the moves
                // before it.
                EXPECT_EQ(board.historyCount, before.historyCount);
                // The revert was only a check, so the move is made again to carry the game on.
                applyMove(&board, move, &undo);
                checked++;
                // A wrong field would fail again at each later ply, so the first failure ends the
                // test.
                if (::testing::Test::HasFailure()) return;
            }
        }
    // The most possible is 6 starts * 40 games * 120 plies = 28,800. The bound catches games that
    // end too early to test much.
    EXPECT_GT(checked, 10000);
}

TEST(MakeMove, EnPassantSquareOnlyWhenACaptureIsPossible) {
    Board board = boardFrom(StartPosition);
    play(&board, "e2e4");
    // No black pawn stands beside e4, so the double step leaves no square. After f7f5 the white
    // pawn on e5 can capture, and f6 is set.
    EXPECT_EQ(board.epSquare, NO_SQUARE);
    play(&board, "d7d5");
    play(&board, "e4e5");
    play(&board, "f7f5");
    EXPECT_EQ(board.epSquare, sq("f6"));
    EXPECT_EQ(fenOf(board), "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3");
}

TEST(MakeMove, CastlingAndRights) {
    // With chess960 set, castling is written as the king moving to its own rook's square: b1c1
    // castles to the right, king to g1 and rook to f1. The last row shows that capturing the rook
    // on h8 costs black that right.
    struct Case {
        const char* fen;
        bool chess960;
        const char* move;
        const char* after;
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 0, "e1g1", "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 1 1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", 0, "e8c8", "2kr3r/8/8/8/8/8/8/R3K2R w KQ - 1 2"},
        {"4k3/8/8/8/8/8/8/R5KR w AH - 0 1", 1, "g1h1", "4k3/8/8/8/8/8/8/R4RK1 b - - 1 1"},
        {"4k3/8/8/8/8/8/8/1KR5 w C - 0 1", 1, "b1c1", "4k3/8/8/8/8/8/8/5RK1 b - - 1 1"},
        {"4k3/8/8/8/8/8/8/RK6 w A - 0 1", 1, "b1a1", "4k3/8/8/8/8/8/8/2KR4 b - - 1 1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 0, "a1a2", "r3k2r/8/8/8/8/8/R7/4K2R b Kkq - 1 1"},
        {"r3k2r/6P1/8/8/8/8/8/R3K2R w KQkq - 0 1", 0, "g7h8q", "r3k2Q/8/8/8/8/8/8/R3K2R b KQq - 0 1"},
    };
    for (const Case& c : cases) {
        Board board = boardFrom(c.fen, c.chess960);
        play(&board, c.move);
        std::string after = fenOf(board);
        Board expected = boardFrom(c.after, c.chess960);
        EXPECT_EQ(after, fenOf(expected)) << c.fen << " " << c.move;
        // Equal text does not prove an equal key, so a hash still holding an old right would show
        // up only here.
        EXPECT_EQ(board.hash, expected.hash) << c.fen << " " << c.move;
    }
}

TEST(MakeMove, MoveCounters) {
    Board board = boardFrom(StartPosition);
    Move e4 = moveNamed(board, "e2e4");
    // Each move needs its own record, as the revert below must receive the one filled by that same
    // move. The counter rises only after black's move.
    UndoInfo undoE4, undoE5;
    applyMove(&board, e4, &undoE4);
    EXPECT_EQ(board.fullMoveCounter, 1);
    Move e5 = moveNamed(board, "e7e5");
    applyMove(&board, e5, &undoE5);
    EXPECT_EQ(board.fullMoveCounter, 2);
    revertMove(&board, e5, &undoE5);
    EXPECT_EQ(board.fullMoveCounter, 1);
}
