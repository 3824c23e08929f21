#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "movegen/movegen.h"
#include "search/driver.h"
#include "search/node.h"
#include "search/search.h"
#include "search/thread.h"
#include "search/timeman.h"
#include "tablebase_test_support.h"
#include "tablebases/tablebases.h"
#include "test_support.h"
#include "tt/transposition.h"
#include "search/settings.h"

namespace {

// A pool with cleared tables, and the limits of one search.
struct SearchFixture : ::testing::Test {
    SearchThread* threads = nullptr;
    SearchLimits limits{};
    Move best = MOVE_NONE, ponder = MOVE_NONE;

    void SetUp() override { initEngineOnce(); }
    void TearDown() override {
        if (threads) freeThreadPool(threads);
    }

    void usePool(int n) {
        if (threads) freeThreadPool(threads);
        threads = createThreadPool(n);
        resetThreadPool(threads);
        clearTT();
    }

    std::string run(const std::string& fen, int depth, int multiPV = 1) {
        SearchLimits given{};
        given.byDepth = depth > 0;
        given.depthLimit = depth;
        given.infinite = depth == 0;
        given.multiPV = multiPV;
        return runWith(fen, given);
    }

    // One search under the given limits, timed from now; returns its output.
    std::string runWith(const std::string& fen, const SearchLimits& given) {
        if (!threads) usePool(1);
        Board board = boardFrom(fen);
        limits = given;
        limits.startTime = getRealTime();
        testing::internal::CaptureStdout();
        getBestMove(threads, &board, &limits, &best, &ponder);
        return testing::internal::GetCapturedStdout();
    }

    static std::string text(Move move) {
        char buffer[8];
        moveToString(move, buffer, 0);
        return buffer;
    }
};

// Reductions grow with the depth left and with the number of moves already
// played, never reduce the first move or at depth 1, and leave the deepest,
// latest moves a good part of their depth.
TEST(SearchTables, LateMoveReductions) {
    initEngineOnce();
    for (int d = 0; d < 64; d++)
        for (int p = 0; p < 64; p++) {
            const int r = LMRTable[d][p];
            EXPECT_GE(r, 0) << d << " " << p;
            EXPECT_TRUE(r == 0 || (d > 1 && p > 0)) << d << " " << p;
            EXPECT_GE(r, d > 0 ? LMRTable[d - 1][p] : 0) << d << " " << p;
            EXPECT_GE(r, p > 0 ? LMRTable[d][p - 1] : 0) << d << " " << p;
        }
    EXPECT_GT(LMRTable[63][63], LMRTable[8][4]) << "late moves deep in the tree are reduced most";
    EXPECT_GT(LMRTable[8][4], 0);
    EXPECT_LT(LMRTable[63][63], 63 / 2);
}

TEST_F(SearchFixture, FindsMatesAndReportsThem) {
    std::string out = run("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 4);
    EXPECT_EQ(text(best), "a1a8");
    EXPECT_EQ(threads[0].values[0], MATE - 1);
    EXPECT_NE(out.find("score mate 1 "), std::string::npos) << out;

    // Mate in two with a quiet first move; the defender's best is reported as mated. The quiet
    // rook move is pruned or reduced at shallow depths, by how much the evaluation's scores decide:
    // the depth leaves room for that, so the test is about the mate's reporting.
    out = run("4k3/8/3K4/8/8/8/8/R7 w - - 0 1", 20);
    EXPECT_EQ(threads[0].values[0], MATE - 3);
    EXPECT_NE(out.find("score mate 2 "), std::string::npos) << out;
}

TEST_F(SearchFixture, NoLegalMovePlaysTheNullMove) {
    std::string out = run("7k/5QQ1/8/8/8/8/8/K7 b - - 0 1", 5);
    EXPECT_EQ(best, MOVE_NONE);
    EXPECT_EQ(out, "info depth 0 score mate 0\n");
    out = run("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 5);
    EXPECT_EQ(best, MOVE_NONE);
    EXPECT_EQ(out, "info depth 0 score cp 0\n");
}

TEST_F(SearchFixture, ReportLinesFollowTheProtocol) {
    std::string out = run(StartPosition, 6);
    std::istringstream lines(out);
    std::string report;
    int depth = 0;
    while (std::getline(lines, report)) {
        // The fixed fields in order, each followed by its number, then the moves each followed by a blank.
        std::istringstream words(report);
        std::string word;
        long long number;
        for (const char* field :
             {"info", "depth", "seldepth", "multipv", "score", "cp", "time", "nodes", "nps", "tbhits", "hashfull"}) {
            ASSERT_TRUE(words >> word) << report;
            EXPECT_EQ(word, field) << report;
            if (word == "info" || word == "score") continue;
            ASSERT_TRUE(words >> number) << report;
            if (word == "depth") {
                EXPECT_EQ(number, ++depth);
            } else if (word == "multipv" || word == "tbhits") {
                EXPECT_EQ(number, word == "multipv");
            }
        }
        ASSERT_TRUE(words >> word);
        EXPECT_EQ(word, "pv");
        int moves = 0;
        while (words >> word) {
            moves++;
            EXPECT_TRUE(word.size() == 4 || word.size() == 5) << report;
        }
        EXPECT_GE(moves, 1);
        EXPECT_EQ(report.back(), ' ') << report;
    }
    EXPECT_EQ(depth, 6);
    EXPECT_NE(best, MOVE_NONE);
}

TEST_F(SearchFixture, MultiPVLinesHaveDistinctFirstMoves) {
    std::string out = run(StartPosition, 5, 3);
    std::set<Move> firsts(threads[0].bestMoves, threads[0].bestMoves + 3);
    EXPECT_EQ(firsts.size(), 3u);
    EXPECT_EQ(best, threads[0].bestMoves[0]);
    for (const char* tag : {"multipv 1 ", "multipv 2 ", "multipv 3 "}) EXPECT_NE(out.find(tag), std::string::npos);
}

// A MultiPV report line: its depth, line number, score (mates beyond every
// centipawn score, a sooner one further out) and first move.
struct ReportedLine {
    int depth = 0, multiPV = 0, score = 0;
    std::string firstMove;
};

std::vector<ReportedLine> reportedLines(const std::string& out) {
    std::vector<ReportedLine> lines;
    std::istringstream input(out);
    std::string report;
    while (std::getline(input, report)) {
        if (report.find(" multipv ") == std::string::npos) continue;
        std::istringstream words(report);
        std::string word;
        ReportedLine line;
        while (words >> word) {
            if (word == "depth") words >> line.depth;
            else if (word == "multipv") words >> line.multiPV;
            else if (word == "cp") words >> line.score;
            else if (word == "mate") {
                words >> line.score;
                line.score = line.score > 0 ? 100000 - line.score : -100000 - line.score;
            } else if (word == "pv") words >> line.firstMove;
        }
        lines.push_back(line);
    }
    return lines;
}

// Every depth reports its lines together, best first, and the move played is
// the best line's: GUIs take multipv 1 for the best line.
TEST_F(SearchFixture, MultiPVReportsEachDepthsLinesInScoreOrder) {
    const int lineCount = 3, depth = 11;
    for (const char* fen :
         {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2",
          "r1bq1rk1/pp2b1pp/n1pp1n2/3P1p2/2P1p3/2N1P2N/PP2BPPP/R1BQ1RK1 b - - 2 10",
          "r3k2r/2pb1ppp/2pp1q2/p7/1nP1B3/1P2P3/P2N1PPP/R2QK2R w KQkq a6 0 14",
          "4rrk1/pp1n3p/3q2pQ/2p1pb2/2PP4/2P3N1/P2B2PP/4RRK1 b - - 7 19",
          "rnbqkb1r/pp1p1ppp/2p5/4P3/2B5/8/PPP1QPPP/R1B1K1NR b KQkq - 0 1", "8/8/8/5k2/8/2K5/1P6/8 w - - 0 1"}) {
        usePool(1);
        std::vector<ReportedLine> lines = reportedLines(run(fen, depth, lineCount));
        ASSERT_EQ(lines.size(), size_t(depth * lineCount)) << fen;
        for (size_t i = 0; i < lines.size(); i++) {
            const ReportedLine& line = lines[i];
            EXPECT_EQ(line.depth, int(i) / lineCount + 1) << fen;
            EXPECT_EQ(line.multiPV, int(i) % lineCount + 1) << fen;
            if (line.multiPV > 1) {
                EXPECT_LE(line.score, lines[i - 1].score) << fen << " depth " << line.depth;
            }
        }
        EXPECT_EQ(lines[lines.size() - lineCount].firstMove, text(best)) << fen;
    }
}

// A stop leaves the lines of the last completed depth, best first, as the
// closing report: never a shallower depth than one already printed.
TEST_F(SearchFixture, StoppedMultiPVSearchClosesWithItsDeepestLines) {
    const int lineCount = 3;
    usePool(2);
    std::thread stopper([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ABORT_SIGNAL = 1;
    });
    std::vector<ReportedLine> lines =
        reportedLines(run("r3k2r/2pb1ppp/2pp1q2/p7/1nP1B3/1P2P3/P2N1PPP/R2QK2R w KQkq a6 0 14", 0, lineCount));
    stopper.join();
    ASSERT_GE(lines.size(), size_t(2 * lineCount));
    int deepest = 0;
    for (const ReportedLine& line : lines) deepest = std::max(deepest, line.depth);
    const ReportedLine* closing = &lines[lines.size() - lineCount];
    for (int k = 0; k < lineCount; k++) {
        EXPECT_EQ(closing[k].depth, deepest);
        EXPECT_EQ(closing[k].multiPV, k + 1);
        if (k > 0) {
            EXPECT_LE(closing[k].score, closing[k - 1].score);
        }
    }
    EXPECT_EQ(closing[0].firstMove, text(best));
}

TEST_F(SearchFixture, SameSearchSameNodesAndMove) {
    const char* fen = "r1bq1rk1/pp2b1pp/n1pp1n2/3P1p2/2P1p3/2N1P2N/PP2BPPP/R1BQ1RK1 b - - 2 10";
    usePool(1);
    run(fen, 8);
    uint64_t nodes = nodesSearchedThreadPool(threads);
    Move first = best;
    usePool(1);
    run(fen, 8);
    EXPECT_EQ(nodesSearchedThreadPool(threads), nodes);
    EXPECT_EQ(best, first);
}

TEST_F(SearchFixture, StopReturnsACompletedDepthsMove) {
    usePool(3);
    std::thread stopper([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ABORT_SIGNAL = 1;
    });
    run("r3k2r/2pb1ppp/2pp1q2/p7/1nP1B3/1P2P3/P2N1PPP/R2QK2R w KQkq a6 0 14", 0);
    stopper.join();
    // The interrupted depth left line 0 of the last completed one in place.
    EXPECT_GE(threads[0].depth, 2);
    EXPECT_EQ(best, threads[0].bestMoves[0]);
    Board board = boardFrom("r3k2r/2pb1ppp/2pp1q2/p7/1nP1B3/1P2P3/P2N1PPP/R2QK2R w KQkq a6 0 14");
    Move legal[MOVE_LIST_SIZE];
    int count = genAllLegalMoves(&board, legal);
    EXPECT_NE(std::find(legal, legal + count, best), legal + count);
}

TEST_F(SearchFixture, NodeLimitStopsAllThreadsTogether) {
    usePool(2);
    SearchLimits given{};
    given.multiPV = 1;
    given.nodeLimit = 30000;
    runWith(StartPosition, given);
    uint64_t nodes = nodesSearchedThreadPool(threads);
    EXPECT_GE(nodes, 30000u);
    EXPECT_LT(nodes, 30000u + 2 * 1024 + 2000);  // the test is made every 1024 nodes per thread
    EXPECT_NE(best, MOVE_NONE);
}

TEST_F(SearchFixture, MateLimitEndsTheSearchAtTheMate) {
    SearchLimits given{};
    given.multiPV = 1;
    given.mateLimit = 2;
    std::string out = runWith("4k3/8/3K4/8/8/8/8/R7 w - - 0 1", given);
    EXPECT_EQ(threads[0].values[0], MATE - 3);
    EXPECT_LT(threads[0].depth, MAX_PLY - 1);  // ended by the mate, not by the greatest depth
    EXPECT_NE(out.find("score mate 2 "), std::string::npos) << out;
}

// The last line of a search cut off by its node limit: the last completed
// depth, its line, and the node count that ended it.
TEST_F(SearchFixture, InterruptedSearchEndsWithAFinalLine) {
    // A limit may fall within the last stop test's 1024 nodes of a depth's
    // end, so that the depth completes: the next limit then cuts one short.
    SearchLimits given{};
    given.multiPV = 1;
    std::string out;
    for (uint64_t limit : {50000, 61000, 73000}) {
        given.nodeLimit = limit;
        out = runWith(StartPosition, given);
        if (threads[0].aborted) break;
    }
    ASSERT_TRUE(threads[0].aborted);
    std::string last = out.substr(out.rfind('\n', out.size() - 2) + 1);
    std::istringstream words(last);
    std::string word, pvFirst;
    int depth = 0;
    unsigned long long nodes = 0;
    while (words >> word) {
        if (word == "depth") words >> depth;
        if (word == "nodes") words >> nodes;
        if (word == "pv") words >> pvFirst;
    }
    EXPECT_EQ(depth, threads[0].depth - 1) << last;
    EXPECT_GE(nodes, given.nodeLimit) << last;
    EXPECT_EQ(pvFirst, text(best)) << last;
    EXPECT_EQ(last.find("bound"), std::string::npos) << last;
}

// Bound lines name a line: a fail high its own, a fail low the line's last result.
TEST_F(SearchFixture, BoundLinesCarryALine) {
    usePool(1);
    Board start = boardFrom(StartPosition);
    Board afterE4 = boardFrom("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    Board afterD4 = boardFrom("rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq - 0 1");
    TimeManager tm{};
    tm.startTime = getRealTime();
    tm.depth = 6;
    SearchThread* thread = &threads[0];
    PrincipalVariation& lastLine = thread->rootLines->completed[0];
    lastLine.length = 2;
    lastLine.line[0] = moveNamed(start, "e2e4");
    lastLine.line[1] = moveNamed(afterE4, "e7e5");
    thread->tm = &tm;
    thread->board = start;
    thread->depth = 7;
    thread->bestMoves[1] = moveNamed(start, "d2d4");
    thread->ponderMoves[1] = moveNamed(afterD4, "d7d5");

    struct Case {
        int multiPV, value;
        bool ownLine;
        const char* ending;
    } cases[] = {
        {0, 0, false, " upperbound time"},
        {0, 0, true, " upperbound time"},
        {1, 0, false, " upperbound time"},
        {0, 50, true, " lowerbound time"},
    };
    for (const Case& c : cases) {
        thread->multiPV = c.multiPV;
        thread->pv.length = 0;
        if (c.ownLine) thread->pv.line[thread->pv.length++] = moveNamed(start, "c2c4");
        testing::internal::CaptureStdout();
        uciReport(threads, 10, 30, c.value);
        std::string line = testing::internal::GetCapturedStdout();
        const char* expected = c.ownLine ? "pv c2c4 \n" : c.multiPV == 0 ? "pv e2e4 e7e5 \n" : "pv d2d4 d7d5 \n";
        EXPECT_NE(line.find(c.ending), std::string::npos) << line;
        EXPECT_EQ(line.substr(line.find(" pv ") + 1), expected) << line;
    }
}

TEST_F(SearchFixture, QuiescenceStandsPatAndScoresRepetitions) {
    usePool(1);
    run(StartPosition, 1);  // sets the thread's limits and time manager
    SearchThread* thread = &threads[0];
    thread->board = boardFrom("4k3/8/8/3q4/4P3/8/8/4K3 w - - 10 30");
    thread->height = 0;
    thread->nodes = 0;
    PrincipalVariation pv{};
    int value = qsearch(thread, &pv, -MATE, -MATE + 1);  // any evaluation beats this beta
    EXPECT_EQ(thread->nodes, 1u);
    EXPECT_EQ(pv.length, 0);
    EXPECT_GT(value, -MATE + 1);

    // The position seen twice before: a draw scored +1 or -1.
    Board& board = thread->board;
    for (uint64_t key : {board.hash, uint64_t(1), board.hash, uint64_t(2)}) board.history[board.historyCount++] = key;
    value = qsearch(thread, &pv, -100, 100);
    EXPECT_TRUE(value == 1 || value == -1) << value;
}

// ContemptDrawPenalty raises the score of the side to move at the root by
// its value, with the network as with the hand-tuned evaluation, from either
// side.
TEST_F(SearchFixture, ContemptRaisesTheRootSidesScoreUnderEitherEvaluation) {
    const char* const fens[] = {StartPosition, "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 5 4"};
    auto score = [this](const char* fen) {
        usePool(1);
        const std::string out = run(fen, 1);
        const size_t at = out.rfind(" score cp ");
        EXPECT_NE(at, std::string::npos) << out;
        return std::atoi(out.c_str() + at + 10);
    };
    for (int useNetwork : {1, 0}) {
        EvaluationChoice evaluation(useNetwork);
        for (const char* fen : fens) {
            const int plain = score(fen);
            ContemptDrawPenalty = 100;
            const int raised = score(fen);
            ContemptDrawPenalty = 0;
            EXPECT_NEAR(raised - plain, 100, 10) << fen << (useNetwork ? " network" : " hand-tuned");
        }
    }
}

// Right after a null move the hand-tuned evaluation is 40 minus the one the
// search recorded a ply earlier, whatever the cache holds; after a real move,
// or under the network, the position is evaluated.
TEST_F(SearchFixture, StaticEvalAfterANullMoveReusesThePreviousPly) {
    usePool(1);
    SearchThread* thread = &threads[0];
    const Board board = boardFrom("4rrk1/2p1b1p1/p1p3q1/4p3/2P2n1p/1P1NR2P/PB3PP1/3R1QK1 b - - 2 24");
    thread->height = 1;
    thread->evalStack[0] = 77;
    {
        HandTunedEvaluation handTuned;
        storeCachedEvaluation(&thread->evalState, &board, 500);
        thread->moveStack[0] = MOVE_NULL;
        EXPECT_EQ(staticEval(thread, &board), 40 - 77);
        thread->moveStack[0] = 12;
        EXPECT_EQ(staticEval(thread, &board), Tempo - 500);
    }
    NetworkEvaluation network;
    thread->moveStack[0] = MOVE_NULL;
    nnueMarkStale(&thread->evalState.nnueStack[0]);
    nnueMarkStale(&thread->evalState.nnueStack[1]);
    EXPECT_EQ(staticEval(thread, &board), nnueEvaluateBoard(&NnueActive, &board));
}

TEST_F(SearchFixture, TablebasesSettleTheRootAndScoreNodesInTheSearch) {
    if (!syzygyAvailable()) GTEST_SKIP() << missingTablesReason();
    loadTablebases(syzygyDir());

    // Covered at the root: the table's move and reply, one report line, no search.
    std::string out = run("8/8/8/4k3/8/8/3QK3/8 w - - 0 1", 10);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_NE(out.find(" score cp 31128 "), std::string::npos) << out;
    EXPECT_NE(best, MOVE_NONE);
    EXPECT_NE(ponder, MOVE_NONE);

    // Six men: captures lead into the tables, which the search probes and counts.
    out = run("4k2r/8/8/8/3p4/8/2QR4/4K3 w - - 0 1", 8);
    EXPECT_GT(tbhitsThreadPool(threads), 0u);
    EXPECT_NE(out.find(" tbhits " + std::to_string(tbhitsThreadPool(threads)) + " "), std::string::npos) << out;
    EXPECT_GT(threads[0].values[0], 1000);
    loadTablebases("<empty>");
    EXPECT_EQ(TB_LARGEST, 0);
}

// A table result that does not end the node stands for the node's bound and
// value together: a lost position searched with a window below the loss is
// an upper bound above beta, so it must not keep the null move away, whatever
// value an older table entry of a shallower search holds.
TEST_F(SearchFixture, TablebaseBoundIsJudgedWithTheTablebaseValue) {
    if (!syzygyAvailable()) GTEST_SKIP() << missingTablesReason();
    loadTablebases(syzygyDir());
    usePool(1);
    run(StartPosition, 1);  // sets the thread's limits and time manager
    SearchThread* thread = &threads[0];
    thread->board = boardFrom("4k3/8/8/8/8/8/3QK3/n7 b - - 0 1");  // Black, to move, is lost
    thread->height = 1;
    for (int h : {-1, 0}) {
        thread->moveStack[h] = makeMove(12, 20, NORMAL_MOVE);
        thread->pieceStack[h] = KNIGHT;
        thread->evalStack[h] = 0;
    }
    const int loss = 1 - TBWIN, beta = loss - 1, alpha = beta - 1;
    storeTTEntry(thread->board.hash, MOVE_NONE, valueToTT(beta - 100, 1), VALUE_NONE, 1, BOUND_UPPER);

    PrincipalVariation pv{};
    // Deep enough to pass reverse futility: the null move fails high and returns beta itself.
    EXPECT_EQ(search(thread, &pv, alpha, beta, 9), beta);
    loadTablebases("<empty>");
}

}  // namespace
