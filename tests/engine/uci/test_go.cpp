#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "movegen/movegen.h"
#include "test_support.h"
#include "uci/go.h"

namespace {

struct Parsed {
    SearchLimits limits;
    int ponder;
    std::vector<std::string> searchMoves;
};

Parsed parse(const std::string& line, const std::string& fen = StartPosition, int multiPV = 1, bool chess960 = false) {
    Board board = boardFrom(fen, chess960);
    Move legal[MOVE_LIST_SIZE];
    int count = genAllLegalMoves(&board, legal);
    Parsed parsed{};
    parseGoLimits(line.c_str(), &board, legal, count, multiPV, &parsed.limits, &parsed.ponder);
    for (Move move : parsed.limits.searchMoves) {
        if (move == MOVE_NONE) break;
        char text[8];
        moveToString(move, text, chess960);
        parsed.searchMoves.push_back(text);
    }
    return parsed;
}

const char* const BlackToMove = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";

TEST(GoCommand, ClockOfTheSideToMove) {
    Parsed black = parse("go wtime 60000 btime 59000 winc 1000 binc 1000", BlackToMove);
    EXPECT_EQ(black.limits.timeLeft, 59000);
    EXPECT_EQ(black.limits.increment, 1000);
    EXPECT_EQ(black.limits.byTimeControl, 1);
    EXPECT_EQ(black.limits.movesToGo, -1);
    EXPECT_EQ(black.limits.multiPV, 1);

    Parsed white = parse("go wtime 60000 btime 59000 winc 2000 binc 1000 movestogo 30");
    EXPECT_EQ(white.limits.timeLeft, 60000);
    EXPECT_EQ(white.limits.increment, 2000);
    EXPECT_EQ(white.limits.movesToGo, 30);

    // A bare go budgets from a zero clock.
    Parsed bare = parse("go");
    EXPECT_EQ(bare.limits.byTimeControl, 1);
    EXPECT_EQ(bare.limits.timeLeft, 0);
    EXPECT_EQ(bare.limits.movesToGo, -1);
}

TEST(GoCommand, FixedLimitsAndFlags) {
    struct Case {
        const char* line;
        int byTimeControl, byMoveTime, byDepth, depthLimit, infinite, ponder;
        double moveTime;
        uint64_t nodeLimit;
    };
    const Case cases[] = {
        {"go depth 5", 0, 0, 1, 5, 0, 0, 0, 0},
        {"go movetime 2000 depth 5", 0, 1, 1, 5, 0, 0, 2000, 0},
        {"go infinite", 0, 0, 0, 0, 1, 0, 0, 0},
        {"go ponder wtime 1000 btime 1000", 1, 0, 0, 0, 0, 1, 0, 0},
        {"go nodes 5000", 0, 0, 0, 0, 0, 0, 0, 5000},
        {"go nodes -3 depth 2", 0, 0, 1, 2, 0, 0, 0, 0},
        {"go movetime 1500.7", 0, 1, 0, 0, 0, 0, 1500, 0},  // fraction dropped
        {"go   depth    7  ", 0, 0, 1, 7, 0, 0, 0, 0},      // runs of spaces
        {"go depth", 1, 0, 0, 0, 0, 0, 0, 0},               // keyword without value
        {"go infinitely depth 3", 0, 0, 1, 3, 0, 0, 0, 0},  // whole tokens only
    };
    for (const Case& c : cases) {
        Parsed p = parse(c.line);
        EXPECT_EQ(p.limits.byTimeControl, c.byTimeControl) << c.line;
        EXPECT_EQ(p.limits.byMoveTime, c.byMoveTime) << c.line;
        EXPECT_EQ(p.limits.byDepth, c.byDepth) << c.line;
        EXPECT_EQ(p.limits.depthLimit, c.depthLimit) << c.line;
        EXPECT_EQ(p.limits.infinite, c.infinite) << c.line;
        EXPECT_EQ(p.ponder, c.ponder) << c.line;
        EXPECT_EQ(p.limits.moveTime, c.moveTime) << c.line;
        EXPECT_EQ(p.limits.nodeLimit, c.nodeLimit) << c.line;
    }
}

TEST(GoCommand, SearchMovesAndMultiPV) {
    Parsed two = parse("go searchmoves e2e4 d2d4", StartPosition, 3);
    EXPECT_EQ(two.limits.bySearchMoves, 1);
    EXPECT_EQ(two.searchMoves, (std::vector<std::string>{"e2e4", "d2d4"}));
    EXPECT_EQ(two.limits.multiPV, 2);

    Parsed illegal = parse("go searchmoves e7e5");
    EXPECT_EQ(illegal.limits.bySearchMoves, 1);
    EXPECT_TRUE(illegal.searchMoves.empty());
    EXPECT_EQ(illegal.limits.multiPV, 0);

    // MultiPV is capped by the legal moves: a king with two moves.
    Parsed capped = parse("go depth 3", "7k/8/8/8/8/8/8/K6q w - - 0 1", 5);
    EXPECT_EQ(capped.limits.multiPV, 2);
    EXPECT_EQ(parse("go depth 3", StartPosition, 256).limits.multiPV, 20);

    // Moves named without searchmoves are collected but restrict nothing.
    Parsed loose = parse("go e2e4 depth 3", StartPosition, 4);
    EXPECT_EQ(loose.limits.bySearchMoves, 0);
    EXPECT_EQ(loose.limits.multiPV, 4);

    // Chess960 castling is named king takes rook.
    Parsed castle = parse("go searchmoves e1h1", "4k3/8/8/8/8/8/8/4K2R w K - 0 1", 1, 1);
    EXPECT_EQ(castle.searchMoves, (std::vector<std::string>{"e1h1"}));
}

TEST(GoCommand, MateLimitAloneIsUntimed) {
    struct Case {
        const char* line;
        int mateLimit, byTimeControl, byDepth;
    } cases[] = {
        {"go mate 3", 3, 0, 0},
        {"go mate 2 depth 9", 2, 0, 1},
        {"go mate 4 wtime 1000 btime 1000", 4, 1, 0},  // a clock still times the search
        {"go mate 0", 0, 1, 0},                         // no mate to look for: an ordinary go
        {"go mate -2", 0, 1, 0},
        {"go mate 100000", MAX_PLY, 0, 0},
    };
    for (const Case& c : cases) {
        Parsed p = parse(c.line);
        EXPECT_EQ(p.limits.mateLimit, c.mateLimit) << c.line;
        EXPECT_EQ(p.limits.byTimeControl, c.byTimeControl) << c.line;
        EXPECT_EQ(p.limits.byDepth, c.byDepth) << c.line;
        EXPECT_EQ(p.limits.infinite, 0) << c.line;
    }
}

TEST(GoCommand, TokensAreWholeWords) {
    EXPECT_TRUE(goLineHasToken("go infinite", "infinite"));
    EXPECT_TRUE(goLineHasToken("go  ponder wtime 5", "ponder"));
    EXPECT_FALSE(goLineHasToken("go infinitely", "infinite"));
    EXPECT_FALSE(goLineHasToken("infinite", "infinite"));  // the command word itself
}

}  // namespace
