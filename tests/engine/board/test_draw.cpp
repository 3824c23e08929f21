// Fifty-move rule, repetitions inside and before the search, insufficient material.
#include <gtest/gtest.h>

#include <cstring>

#include "board/board.h"
#include "board/makemove.h"
#include "movegen/movegen.h"
#include "test_support.h"

namespace {

// Plays moves given in UCI text, counting height from the first of them.
struct Line {
    Board board;
    // play() does not check the height, so a line may hold at most 64 moves.
    UndoInfo undo[64];
    int height = 0;

    explicit Line(const char* fen) : board(boardFrom(fen)) {}

    // The name is resolved against the board before the move is made, so each text must be a move
    // of the current position.
    void play(const char* text) { applyMove(&board, moveNamed(board, text), &undo[height++]); }
};

}  // namespace

TEST(Draw, FiftyMoveRuleEvenWhenMated) {
    // White's queen on g7 mates, yet the counter at 100 already makes it a draw. The second board
    // stands one half-move short of the limit.
    Board mated = boardFrom("7k/6Q1/6K1/8/8/8/8/8 b - - 100 80");
    Board notYet = boardFrom("7k/8/6K1/8/8/6Q1/8/8 b - - 99 80");
    EXPECT_TRUE(boardIsDrawn(&mated, 0));
    EXPECT_FALSE(boardIsDrawn(&notYet, 0));
}

TEST(Draw, RepetitionInsideTheLineNeedsOneOccurrence) {
    Line line(StartPosition);
    for (const char* move : {"g1f3", "g8f6", "f3g1", "f6g8"}) line.play(move);
    // Four plies after the start the position recurs, but its earlier occurrence is the root
    // itself, which does not count as inside the line. One more g1f3 repeats the position after
    // ply 1, and that single occurrence suffices.
    EXPECT_FALSE(boardDrawnByRepetition(&line.board, line.height)) << "back at the root: first repetition only";
    line.play("g1f3");
    EXPECT_TRUE(boardDrawnByRepetition(&line.board, line.height));
}

TEST(Draw, RepetitionBeforeTheRootNeedsTwoOccurrences) {
    Line game(StartPosition);
    for (const char* move : {"g1f3", "g8f6", "f3g1", "f6g8"}) game.play(move);
    // Height 0 makes the current board the root, so the whole game lies before it. The start
    // position has one earlier occurrence after four plies and two after eight.
    EXPECT_FALSE(boardDrawnByRepetition(&game.board, 0)) << "occurred once before the root";
    for (const char* move : {"g1f3", "g8f6", "f3g1", "f6g8"}) game.play(move);
    EXPECT_TRUE(boardDrawnByRepetition(&game.board, 0)) << "occurred twice before the root";
}

TEST(Draw, RepetitionNeedsTheSameSideToMoveAndNoIrreversibleMove) {
    // The same placement with the other side to move is no repetition.
    Line tempo("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    for (const char* move : {"a1a2", "e8d8", "a2a1", "d8e8"}) tempo.play(move);
    EXPECT_FALSE(boardDrawnByRepetition(&tempo.board, 1));

    Line pawn(StartPosition);
    for (const char* move : {"g1f3", "g8f6", "f3g1", "f6g8", "e2e4"}) pawn.play(move);
    // The pawn move resets the counter, and no position from before it can return, as the pawn
    // cannot go back to e2.
    EXPECT_EQ(pawn.board.halfMoveCounter, 0);
    EXPECT_FALSE(boardDrawnByRepetition(&pawn.board, 5));
}

TEST(Draw, InsufficientMaterial) {
    // One or two knights against a bare king are a draw, while bishop and knight or three knights
    // are not. A minor piece on each side is not a draw by this test either.
    struct Case {
        const char* fen;
        bool drawn;
    } cases[] = {
        {"8/8/8/4k3/8/8/8/4K3 w - - 0 1", true},       {"8/8/8/4k3/8/8/8/4K2N w - - 0 1", true},
        {"8/8/8/4k3/8/8/8/2N1K1N1 w - - 0 1", true},   {"8/8/8/4k3/8/8/8/2B1K1N1 w - - 0 1", false},
        {"8/8/8/2n1k3/8/8/8/4K1N1 w - - 0 1", false},  {"8/8/8/2b1k3/8/8/8/4K1B1 w - - 0 1", false},
        {"8/8/8/4k3/8/8/8/1NN1K1N1 w - - 0 1", false}, {"8/8/8/4k3/8/8/P7/4K3 w - - 0 1", false},
    };
    for (const Case& c : cases) {
        Board board = boardFrom(c.fen);
        EXPECT_EQ(boardDrawnByInsufficientMaterial(&board), c.drawn) << c.fen;
    }
}
