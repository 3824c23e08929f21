/*
 * Checks how a go line becomes search limits, and that a search for which no further input is read
 * still ends. Most tests go through parse, which builds a board, generates its legal moves, hands
 * both to parseGoLimits and turns the resulting move list back into UCI text. Later tests pass
 * such limits on to boundSearchWithoutInput, and the last one runs uciGo itself on a separate
 * thread with a real pool. Output is read through gtest's stdout capture, so one capture has to be
 * closed before the next begins.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "movegen/movegen.h"
#include "pool_support.h"
#include "search/settings.h"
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
    // Value-initialised, so a field that parseGoLimits leaves alone has a defined value in the
    // comparisons instead of stack garbage.
    Parsed parsed{};
    parseGoLimits(line.c_str(), &board, legal, count, multiPV, &parsed.limits, &parsed.ponder);
    for (Move move : parsed.limits.searchMoves) {
        // MOVE_NONE ends the list early; a list without one is read to its last slot.
        if (move == MOVE_NONE) break;
        // Room for the longest UCI move, five characters as in e7e8q, and its terminator.
        char text[8];
        moveToString(move, text, chess960);
        parsed.searchMoves.push_back(text);
    }
    return parsed;
}

// The position after 1. e4. With Black to move, the budget has to come from btime and binc.
const char* const BlackToMove = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";

// The clocks differ, so 59000 for Black and 60000 for White show which side was read. The
// increments differ only in the second line, where 2000 tells winc from binc. A movesToGo of -1
// means that the line named no movestogo.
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
    // Each row spells out every field, so a keyword that also disturbs a neighbouring limit is
    // caught. Limits combine: movetime with depth sets both flags. The clock is the fallback when
    // nothing usable is named, which is why a depth without a number ends up like a bare go, and a
    // negative node count counts as no node limit.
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
    // Three lines were asked for, but with two root moves there are only two lines to report.
    EXPECT_EQ(two.limits.multiPV, 2);

    Parsed illegal = parse("go searchmoves e7e5");
    // The restriction stays in force although none of its moves is legal, so the list is empty and
    // multiPV drops to 0. It does not fall back to searching all moves.
    EXPECT_EQ(illegal.limits.bySearchMoves, 1);
    EXPECT_TRUE(illegal.searchMoves.empty());
    EXPECT_EQ(illegal.limits.multiPV, 0);

    // MultiPV is capped by the legal moves: a king with two moves.
    Parsed capped = parse("go depth 3", "7k/8/8/8/8/8/8/K6q w - - 0 1", 5);
    // The queen on h1 checks along the first rank and covers b1, which leaves the king on a1 with
    // a2 and b2.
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
    // A mate limit replaces the clock only when it is positive and no clock is given. Zero and
    // negative values become 0 and leave an ordinary timed go, while values that are too large are
    // clamped to MAX_PLY.
    struct Case {
        const char* line;
        int mateLimit, byTimeControl, byDepth;
    } cases[] = {
        {"go mate 3", 3, 0, 0},
        {"go mate 2 depth 9", 2, 0, 1},
        {"go mate 4 wtime 1000 btime 1000", 4, 1, 0},  // a clock still times the search
        {"go mate 0", 0, 1, 0},                        // no mate to look for: an ordinary go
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

// Where no thread can be started for it, the search runs where the input is
// read: every go line must then end by itself, pondering on the clock.
TEST(GoCommand, WithoutInputEverySearchEndsByItself) {
    // The first five rows could run on until a stop or ponderhit arrives. A mate search is among
    // them because it has neither clock nor depth, so nothing would end it if no mate is found.
    // The last three already end by themselves and must pass without a message.
    struct Case {
        const char* line;
        bool said;  // an info string tells what changed
    } cases[] = {
        {"go infinite", true},
        {"go mate 12", true},
        {"go infinite depth 6", true},
        {"go ponder wtime 1000 btime 1000", true},
        {"go infinite searchmoves e2e4 d2d4", true},
        {"go depth 5", false},
        {"go nodes 1000", false},
        {"go wtime 1000 btime 1000", false},
    };
    for (const Case& c : cases) {
        Parsed parsed = parse(c.line);
        testing::internal::CaptureStdout();
        // Rewrites the limits and the ponder flag in place, so the checks below read the adjusted
        // values.
        boundSearchWithoutInput(&parsed.limits, &parsed.ponder);
        std::string out = testing::internal::GetCapturedStdout();
        const SearchLimits& limits = parsed.limits;
        EXPECT_FALSE(limits.infinite) << c.line;
        EXPECT_EQ(parsed.ponder, 0) << c.line;
        EXPECT_TRUE(limits.byTimeControl || limits.byMoveTime || limits.byDepth || limits.nodeLimit) << c.line;
        // rfind from position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(out.rfind("info string ", 0) == 0, c.said) << c.line << ": " << out;
    }
}

// The whole go command on the main thread: a bestmove comes without a stop.
TEST(GoCommand, SearchWithoutInputAnswersWithoutStop) {
    ThreadPool pool = makeThreadPool(1);
    Board board = boardFrom(StartPosition);
    for (const char* line : {"go infinite depth 4", "go ponder wtime 300 btime 300"}) {
        // A fresh request for each line, so that the stop set at the end of one pass does not
        // carry over to the next.
        GoRequest request{};
        request.multiPV = 1;
        std::snprintf(request.text, sizeof request.text, "%s", line);
        request.board = &board;
        request.threads = pool.get();
        request.inputUnread = true;
        // Taken before each search and released nowhere in this test, so the second pass relies on
        // the search giving it back.
        READYLOCK.acquire();
        testing::internal::CaptureStdout();
        // Written by the search thread and polled by this one, hence atomic.
        std::atomic<bool> done{false};
        std::thread go([&] {
            uciGo(&request);
            done = true;
        });
        // Waits at most 10 seconds in steps of 10 ms, and leaves early once the search is done.
        for (int waited = 0; waited < 10000 && !done; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Sampled before the stop below, so a search that ends only because of that stop still
        // counts as a failure.
        bool ended = done;
        // A search waiting for a stop is released, so that the failure is reported.
        request.stopReceived = 1;
        IS_PONDERING = 0;
        // Joined before the capture is read, so that bestmove is in the text, and before request
        // goes out of scope, since the thread uses it by pointer.
        go.join();
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(ended) << line << " waited for a stop";
        EXPECT_NE(out.find("info string no thread to read"), std::string::npos) << out;
        EXPECT_NE(out.find("bestmove "), std::string::npos) << out;
    }
}
