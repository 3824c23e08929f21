/*
 * Turns FEN and move text into engine values and back for the tests, reporting bad input as a
 * failure of the running test, with boardFrom running the one-time start-up itself so that its
 * callers need no separate call.
 */
#include "test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <sstream>

#include "movegen/movegen.h"
#include "uci/uci.h"

void initEngineOnce() {
    static std::once_flag once;
    std::call_once(once, initEngine);
}

Board boardFrom(const std::string& fen, int chess960) {
    initEngineOnce();
    Board board;
    const char* error = boardFromFEN(&board, fen.c_str(), chess960);
    EXPECT_EQ(error, nullptr) << fen << ": " << (error ? error : "");
    return board;
}

std::string fenOf(const Board& board) {
    char text[128];
    boardToFEN(&board, text);
    return text;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

Move moveNamed(const Board& board, const std::string& text) {
    Move moves[MOVE_LIST_SIZE];
    int count = genAllNoisyMoves(&board, moves);
    // Quiet moves are appended behind the noisy ones, and names are written in the board's own
    // castling mode before comparing.
    count += genAllQuietMoves(&board, moves + count);
    for (int i = 0; i < count; i++) {
        char name[8];
        moveToString(moves[i], name, board.chess960);
        if (text == name) return moves[i];
    }
    ADD_FAILURE() << "no move " << text << " in " << fenOf(board);
    return MOVE_NONE;
}
