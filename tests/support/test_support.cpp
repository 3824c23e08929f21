/*
 * Wraps the engine's C-style calls for tests: FEN text to Board and back, move text to Move, and a
 * field-by-field board comparison. Boards come from boardFrom, which first makes sure the engine's
 * start-up tables exist. Bad input marks the current test as failed but does not stop it, so
 * callers still get a value back.
 */
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "movegen/movegen.h"
#include "uci/uci.h"

void initEngineOnce() {
    static std::once_flag once;
    std::call_once(once, initEngine);
}

Board boardFrom(const std::string& fen, bool chess960) {
    initEngineOnce();
    Board board;
    const char* error = boardFromFEN(&board, fen.c_str(), chess960);
    // EXPECT rather than ASSERT, since ASSERT cannot return from a function with a result. After a
    // failure the board must not be relied on.
    EXPECT_EQ(error, nullptr) << fen << ": " << (error ? error : "");
    return board;
}

std::string fenOf(const Board& board) {
    char text[128];
    boardToFEN(&board, text);
    return text;
}

// A file that cannot be opened yields an empty string, not an error.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

Move moveNamed(const Board& board, const std::string& text) {
    Move moves[MOVE_LIST_SIZE];
    int count = genAllNoisyMoves(&board, moves);
    // Quiet moves are appended behind the noisy ones, so one scan covers both.
    count += genAllQuietMoves(&board, moves + count);
    for (int i = 0; i < count; i++) {
        char name[8];
        moveToString(moves[i], name, board.chess960);
        if (text == name) return moves[i];
    }
    ADD_FAILURE() << "no move " << text << " in " << fenOf(board);
    return MOVE_NONE;
}

void expectSamePosition(const Board& a, const Board& b, const std::string& where) {
    // Separate expectations, so one run reports all fields that differ.
    EXPECT_EQ(0, std::memcmp(a.squares, b.squares, sizeof a.squares)) << where;
    for (int t = PAWN; t <= KING; t++) EXPECT_EQ(a.pieces[t], b.pieces[t]) << where;
    EXPECT_EQ(a.colours[WHITE], b.colours[WHITE]) << where;
    EXPECT_EQ(a.colours[BLACK], b.colours[BLACK]) << where;
    EXPECT_EQ(a.hash, b.hash) << where;
    EXPECT_EQ(a.pawnKingHash, b.pawnKingHash) << where;
    EXPECT_EQ(a.psqtmat, b.psqtmat) << where;
    EXPECT_EQ(a.castleRooks, b.castleRooks) << where;
    EXPECT_EQ(a.kingAttackers, b.kingAttackers) << where;
    EXPECT_EQ(a.epSquare, b.epSquare) << where;
    EXPECT_EQ(a.turn, b.turn) << where;
    EXPECT_EQ(a.halfMoveCounter, b.halfMoveCounter) << where;
    EXPECT_EQ(a.fullMoveCounter, b.fullMoveCounter) << where;
}
