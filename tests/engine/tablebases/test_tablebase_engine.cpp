// The engine's side of tablebases: the SyzygyPath option, the in-search
// WDL probe rules and the root DTZ probe.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "board/makemove.h"
#include "movegen/movegen.h"
#include "search/driver.h"
#include "search/thread.h"
#include "search/timeman.h"
#include "tablebase_test_support.h"
#include "tablebases/tablebases.h"
#include "tablebases/prober.h"
#include "test_support.h"
#include "search/settings.h"
#include "uci/uci.h"

namespace {

// The tests change global engine settings, and TearDown puts them back so that no test depends on
// the one before. The limits belong to the fixture: a test sets fields before searchDepth and can
// read what the search left in them.
class TablebaseEngine : public testing::Test {
protected:
    void SetUp() override {
        if (!syzygyAvailable()) GTEST_SKIP() << missingTablesReason();
        initEngineOnce();
        // Fields a test does not set are zero, which leaves their limits switched off. Only
        // multiPV needs a value other than zero here.
        std::memset(&limits, 0, sizeof limits);
        limits.multiPV = 1;
    }
    void TearDown() override {
        loadTablebases("<empty>");
        TB_PROBE_DEPTH = 0;
        TB_PROBE_LIMIT = 6;
        TB_50_MOVE_RULE = 1;
        ANALYSISMODE = 0;
        SHOW_WDL = 0;
    }
    // The driver's whole answer for the position: its output, move and reply.
    struct Searched {
        std::string output;
        Move best, ponder;
    };
    // Creates a pool of one thread for the search and frees it afterwards. Besides the depth and
    // start time set here, limits keeps what the test and earlier calls put there, including
    // excluded moves.
    Searched searchDepth(const char* fen, int depth) {
        Board board = boardFrom(fen);
        SearchThread* threads = createThreadPool(1);
        limits.byDepth = 1;
        limits.depthLimit = depth;
        limits.startTime = getRealTime();
        Searched result{};
        // The capture encloses the search alone, so the output can be compared line by line.
        testing::internal::CaptureStdout();
        getBestMove(threads, &board, &limits, &result.best, &result.ponder);
        result.output = testing::internal::GetCapturedStdout();
        freeThreadPool(threads);
        return result;
    }
    // Sends the option through the same handler as a typed command and returns its output. The
    // temporary state owns a thread pool, which has to be freed here.
    static std::string setPath(const std::string& value) {
        UciState state;
        initUciState(&state);
        std::string line = "setoption name SyzygyPath value " + value;
        // Capturing starts after initUciState, so anything printed while the state is set up stays
        // out of the result.
        testing::internal::CaptureStdout();
        uciSetOption(line.c_str(), &state);
        freeThreadPool(state.threads);
        return testing::internal::GetCapturedStdout();
    }
    SearchLimits limits;
};

TEST_F(TablebaseEngine, SyzygyPathPrintsTheSummaryThenTheEcho) {
    TempDir dir;
    dir.copyIn(syzygyDir() + "/KQvK.rtbw", "KQvK.rtbw");
    dir.copyIn(syzygyDir() + "/KQvK.rtbz", "KQvK.rtbz");
    // The whole output is compared, which fixes the order of the two lines. KQvK has three men:
    // two kings and the queen.
    EXPECT_EQ(setPath(dir.path),
              "info string Found 1 WDL, 0 DTM and 1 DTZ tablebase files. Largest 3-men\n"
              "info string set SyzygyPath to " +
                  dir.path + "\n");
    EXPECT_EQ(TB_LARGEST, 3);
    // The empty path prints the echo without a summary and brings the size of the largest table
    // back to 0.
    EXPECT_EQ(setPath("<empty>"), "info string set SyzygyPath to <empty>\n");
    EXPECT_EQ(TB_LARGEST, 0);
}

TEST_F(TablebaseEngine, SecondPathReleasesTheFirstSet) {
    // The tables found may be the shipped 3- to 5-men set or a user's own.
    size_t dtz = 0, largest = 0;
    // The expected summary is worked out from the files present. A name such as KRPvKR has six
    // characters, less one for the 'v', so five men.
    for (const std::string& table : shippedTables()) {
        dtz += std::filesystem::exists(syzygyDir() + "/" + table + ".rtbz");
        largest = std::max(largest, table.size() - 1);  // the letters but the 'v'
    }
    const std::string summary = "info string Found " + std::to_string(shippedTables().size()) + " WDL, 0 DTM and " +
                                std::to_string(dtz) + " DTZ tablebase files. Largest " + std::to_string(largest) +
                                "-men\n";
    // The result is 0 if the output begins with the summary; the echo that follows is not compared
    // here.
    EXPECT_EQ(setPath(syzygyDir()).rfind(summary, 0), 0u) << summary;
    Board rook = boardFrom("8/8/8/8/8/2k5/8/R3K3 w - - 0 1");
    // This probe shows that the first path really served KRvK. The same probe must fail after the
    // second path, or the old tables would still be in use.
    EXPECT_EQ(tablebasesProbeWDL(&rook, 0), TB_WIN);
    TempDir dir;
    // Only the WDL file is copied, so the summary counts no DTZ file, yet the WDL probe at the end
    // still answers.
    dir.copyIn(syzygyDir() + "/KQvK.rtbw", "KQvK.rtbw");
    EXPECT_EQ(setPath(dir.path).rfind("info string Found 1 WDL, 0 DTM and 0 DTZ tablebase files. Largest 3-men\n", 0),
              0u);
    EXPECT_EQ(tablebasesProbeWDL(&rook, 0), TB_RESULT_FAILED);
    Board queen = boardFrom("8/8/8/8/8/2k5/Q7/4K3 b - - 0 1");
    EXPECT_EQ(tablebasesProbeWDL(&queen, 0), TB_LOSS);
}

TEST_F(TablebaseEngine, InSearchProbeRules) {
    loadTablebases(syzygyDir());
    // The depth is what the search would pass in, while probeDepth goes into the TB_PROBE_DEPTH
    // setting. The expected code is seen from the side to move.
    struct Case {
        const char* fen;
        int depth;
        int probeDepth;
        unsigned expected;
    };
    // The probe depth holds back positions with as many men as the largest usable tables: with a
    // setting of 10, five men fail at depth 4 and answer at depth 10. Positions with fewer men
    // answer at any depth, here even at 1 and at -3.
    const Case cases[] = {
        {"8/8/8/8/8/2k5/8/R3K3 w - - 0 1", 0, 0, TB_WIN},
        {"8/8/8/8/8/2k5/8/R3K3 b - - 0 1", -3, 0, TB_LOSS},
        {"8/8/8/8/8/2k5/8/R3K3 w - - 5 9", 10, 0, TB_RESULT_FAILED},  // half-move counter not zero
        {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", 10, 0, TB_RESULT_FAILED},  // castling rights
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 10, 0, TB_WIN},
        {"8/5r2/3R4/8/8/6k1/1P6/3K4 b - - 0 1", 4, 10, TB_RESULT_FAILED},  // five men below the probe depth
        {"8/5r2/3R4/8/8/6k1/1P6/3K4 b - - 0 1", 10, 10, TB_LOSS},
        {"8/8/8/2k5/8/8/4R3/4K1r1 w - - 0 1", 1, 10, TB_DRAW},             // fewer men: any depth
        {"8/8/8/1qk5/8/8/1P2R3/4KQ2 w - - 0 1", 20, 0, TB_RESULT_FAILED},  // six men, no table
        {"8/8/8/2k5/8/8/8/4K3 b - - 0 1", 0, 0, TB_DRAW},
    };
    for (const Case& c : cases) {
        // The setting is global and read by the probe, so it must be in place before each call.
        TB_PROBE_DEPTH = c.probeDepth;
        Board board = boardFrom(c.fen);
        EXPECT_EQ(tablebasesProbeWDL(&board, c.depth), c.expected) << c.fen << " depth " << c.depth;
    }
}

TEST(TablebaseScore, CodesBecomeBoundedTablebaseScores) {
    struct Case {
        unsigned code;
        int height;
        int value;
        Bound bound;
    };
    // The height is taken off the score, so a win reached sooner scores higher: TBWIN - 3 at
    // height 3 beats TBWIN - 4 at height 4. A win is a lower bound because a mate may score more,
    // and a loss is an upper bound for the same reason. Results spoiled by the fifty-move rule are
    // exact draws.
    const Case cases[] = {{TB_WIN, 3, TBWIN - 3, BOUND_LOWER},
                          {TB_LOSS, 5, 5 - TBWIN, BOUND_UPPER},
                          {TB_CURSED_WIN, 2, 0, BOUND_EXACT},
                          {TB_BLESSED_LOSS, 2, 0, BOUND_EXACT},
                          {TB_DRAW, 7, 0, BOUND_EXACT}};
    for (const Case& c : cases) {
        TablebaseScore score = tablebaseScore(c.code, c.height);
        EXPECT_EQ(score.value, c.value) << c.code;
        EXPECT_EQ(score.bound, c.bound) << c.code;
    }
}

// Applies an engine move and returns the position's WDL from the mover's side.
int wdlAfter(const Board& root, Move move) {
    // Works on a copy, so the caller's board stays as it was.
    Board board = root;
    UndoInfo undo;
    applyMove(&board, move, &undo);
    TbPosition pos = tbPositionFromBoard(&board, 0);
    int success;
    int wdl = probe_wdl(&pos, &success);
    // GoogleTest's ASSERT macros need a void function, so a failed probe is recorded with EXPECT
    // and the function goes on.
    EXPECT_NE(success, 0);
    // After the move the opponent is to move and the probe speaks for that side: -2 for the
    // opponent becomes 2 for the mover.
    return -wdl;
}

// The board is passed by value because the move generator wants a pointer it may write through.
bool isLegal(Board board, Move move) {
    Move moves[MOVE_LIST_SIZE];
    int count = genAllLegalMoves(&board, moves);
    return std::find(moves, moves + count, move) != moves + count;
}

TEST_F(TablebaseEngine, RootProbeChoosesAMoveThatKeepsTheResultAndTheReply) {
    loadTablebases(syzygyDir());
    struct Case {
        const char* fen;
        int wdl;
    };
    const Case cases[] = {
        {"8/8/8/8/3R4/2k5/8/7K w - - 0 1", 2},       {"8/4P3/8/8/8/8/k7/7K w - - 0 1", 2},  // promotion
        {"8/8/8/3pP3/8/8/k7/7K w - d6 0 1", 2},                                             // en passant on the board
        {"8/8/8/8/8/2k5/8/R3K3 b - - 0 1", -2},      {"8/8/8/3r4/8/1k6/8/1K2R3 w - - 0 1", 0},  // KRvKR draw
        {"8/5r2/3R4/8/8/6k1/1P6/3K4 b - - 0 1", -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        Board board = boardFrom(c.fen);
        TbPosition root = tbPositionFromBoard(&board, 0);
        // The tables' codes run from 0 to 4, the case values from -2 to 2, hence the 2 added.
        // Checking the table first separates a wrong case from a wrong root probe.
        ASSERT_EQ(tb_probe_wdl(&root), unsigned(c.wdl + 2));
        TablebaseRoot result;
        ASSERT_TRUE(tablebasesProbeRoot(&board, &result));
        EXPECT_EQ(result.wdl, unsigned(c.wdl + 2));
        EXPECT_TRUE(isLegal(board, result.best));
        EXPECT_EQ(wdlAfter(board, result.best), c.wdl);
        // Only the first keepingCount entries of keeping count, so the search ends there; finding
        // that end means the move is missing.
        EXPECT_NE(std::find(result.keeping, result.keeping + result.keepingCount, result.best),
                  result.keeping + result.keepingCount);

        // The reply keeps the result for the other side too.
        Board next = board;
        UndoInfo undo;
        applyMove(&next, result.best, &undo);
        // The assertion stops the test before wdlAfter would apply a reply that is not legal in
        // the position.
        ASSERT_TRUE(isLegal(next, result.reply));
        // The value is from the replying side, so its sign is the opposite of the case's: after a
        // winning move the reply keeps -2.
        EXPECT_EQ(wdlAfter(next, result.reply), -c.wdl);
    }
}

TEST_F(TablebaseEngine, RootProbeGivesNoReplyAfterMate) {
    loadTablebases(syzygyDir());
    // Rh8 mates at once; nothing is left to answer.
    Board board = boardFrom("k7/8/1K6/8/8/8/8/7R w - - 0 1");
    TablebaseRoot result;
    ASSERT_TRUE(tablebasesProbeRoot(&board, &result));
    // Eight characters are enough: the longest text, a promotion such as e7e8q, takes five and the
    // closing null.
    char text[8];
    moveToString(result.best, text, 0);
    EXPECT_STREQ(text, "h1h8");
    EXPECT_EQ(result.reply, MOVE_NONE);
}

TEST_F(TablebaseEngine, RootProbeIsSkippedWhereTheTablesMayNotAnswer) {
    loadTablebases(syzygyDir());
    TablebaseRoot result;
    // Four men would fit the tables, and the same position without the right is answered in the
    // rule cases above, so it is the castling right that rules out the probe.
    Board castling = boardFrom("4k3/8/8/8/8/8/8/R3K3 w Q - 0 1");
    EXPECT_FALSE(tablebasesProbeRoot(&castling, &result));
    Board six = boardFrom("8/8/8/1qk5/8/8/1P2R3/4KQ2 w - - 0 1");
    EXPECT_FALSE(tablebasesProbeRoot(&six, &result));
}

TEST_F(TablebaseEngine, KeptMovesAreExactlyThoseThatKeepTheResult) {
    loadTablebases(syzygyDir());
    // The rook on d4 hangs to the king: king moves and some rook moves draw.
    Board board = boardFrom("8/8/8/8/3R4/2k5/8/7K w - - 0 1");
    TablebaseRoot result;
    ASSERT_TRUE(tablebasesProbeRoot(&board, &result));
    Move moves[MOVE_LIST_SIZE];
    int count = genAllLegalMoves(&board, moves), changing = 0;
    for (int i = 0; i < count; i++) {
        bool kept = std::find(result.keeping, result.keeping + result.keepingCount, moves[i]) !=
                    result.keeping + result.keepingCount;
        // The check runs both ways: a winning move missing from the list fails, and so does a
        // listed move that gives the win away.
        EXPECT_EQ(kept, wdlAfter(board, moves[i]) == 2) << i;
        changing += !kept;
    }
    EXPECT_GE(changing, 3);  // at least the three king moves
    // The loop looks up legal moves only, so it would miss an extra or repeated entry in the list.
    // The sum catches that: kept and changing moves together must number exactly count.
    EXPECT_EQ(result.keepingCount + changing, count);
}

std::string moveText(Move move) {
    char text[8];
    moveToString(move, text, 0);
    return text;
}

TEST_F(TablebaseEngine, SettledRootReportsTheTablesScoreLineAndReply) {
    loadTablebases(syzygyDir());
    // With this setting the info line also carries win, draw and loss in thousandths, from the
    // side to move.
    SHOW_WDL = 1;
    struct Case {
        const char* fen;
        const char* score;
        const char* wdl;
    };
    const Case cases[] = {{"8/8/8/8/3R4/2k5/8/7K w - - 0 1", "score cp 31128 ", "wdl 1000 0 0 "},
                          {"8/8/8/8/8/2k5/8/R3K3 b - - 0 1", "score cp -31128 ", "wdl 0 0 1000 "},
                          {"8/8/8/3r4/8/1k6/8/1K2R3 w - - 0 1", "score cp 0 ", "wdl 0 1000 0 "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        Searched searched = searchDepth(c.fen, 20);
        ASSERT_NE(searched.best, MOVE_NONE);
        ASSERT_NE(searched.ponder, MOVE_NONE);
        // One line, settled without a search: at depth 20 a search would print many.
        EXPECT_EQ(std::count(searched.output.begin(), searched.output.end(), '\n'), 1) << searched.output;
        // Depth 1 although 20 was asked for: the line comes from the root probe and not from an
        // iteration of the search.
        EXPECT_EQ(searched.output.rfind("info depth 1 seldepth 1 multipv 1 ", 0), 0u) << searched.output;
        EXPECT_NE(searched.output.find(c.score), std::string::npos) << searched.output;
        EXPECT_NE(searched.output.find(c.wdl), std::string::npos) << searched.output;
        for (const char* field : {" nodes ", " nps ", " tbhits ", " time "})
            EXPECT_NE(searched.output.find(field), std::string::npos) << field;
        // The closing newline is part of the pattern, so the line must end after the chosen move
        // and the reply, the same two that getBestMove returned.
        std::string pv = " pv " + moveText(searched.best) + " " + moveText(searched.ponder) + "\n";
        EXPECT_NE(searched.output.find(pv), std::string::npos) << searched.output;
    }
}

TEST_F(TablebaseEngine, AnalysisModeSearchesOnlyTheMovesThatKeepTheResult) {
    loadTablebases(syzygyDir());
    ANALYSISMODE = 1;
    const char* fen = "8/8/8/8/3R4/2k5/8/7K w - - 0 1";
    Searched searched = searchDepth(fen, 3);
    Board board = boardFrom(fen);
    EXPECT_EQ(wdlAfter(board, searched.best), 2);
    // Unlike the settled root above, analysis mode still searches to the full depth; the tables
    // merely narrow the moves at the root.
    EXPECT_NE(searched.output.find("info depth 3 "), std::string::npos);

    Move moves[MOVE_LIST_SIZE];
    int count = genAllLegalMoves(&board, moves), excluded = 0;
    for (int i = 0; i < count; i++) {
        std::string line = "info string ignoring " + moveText(moves[i]) + " as per Syzygy\n";
        bool ignored = searched.output.find(line) != std::string::npos;
        // The whole array is scanned, so no count of excluded moves is needed. SetUp zeroed it, so
        // its entries come from this search.
        bool listed = std::find(limits.excludedMoves, limits.excludedMoves + MOVE_LIST_SIZE, moves[i]) !=
                      limits.excludedMoves + MOVE_LIST_SIZE;
        bool draws = wdlAfter(board, moves[i]) != 2;
        // Message and exclusion are checked apart, because a move could be announced as ignored
        // without being listed, or the other way round.
        EXPECT_EQ(ignored, draws) << moveText(moves[i]);
        EXPECT_EQ(listed, draws) << moveText(moves[i]);
        excluded += draws;
    }
    EXPECT_GE(excluded, 3);  // at least the three king moves
}

TEST_F(TablebaseEngine, RootProbeIsSkippedWhenTheSearchMustRun) {
    loadTablebases(syzygyDir());
    const char* fen = "8/8/8/8/3R4/2k5/8/7K w - - 0 1";
    limits.multiPV = 2;
    // A root settled by the tables prints one line, so a second line shows that the search ran.
    EXPECT_NE(searchDepth(fen, 2).output.find("multipv 2"), std::string::npos);
    // Set back to 1 so that the restricted move list alone must keep the root probe away.
    limits.multiPV = 1;
    limits.bySearchMoves = 1;
    limits.searchMoves[0] = moveNamed(boardFrom(fen), "h1g1");
    Searched restricted = searchDepth(fen, 2);
    EXPECT_EQ(moveText(restricted.best), "h1g1");  // a draw, but the only move allowed
    EXPECT_NE(restricted.output.find("info depth 2 "), std::string::npos);
}

TEST_F(TablebaseEngine, ProbeLimitKeepsLargerTablesOut) {
    loadTablebases(syzygyDir());
    Board five = boardFrom("8/5r2/3R4/8/8/6k1/1P6/3K4 b - - 0 1");
    Board four = boardFrom("8/8/8/3r4/8/1k6/8/1K2R3 w - - 0 1");
    struct Case {
        int limit;
        bool fiveProbed, fourProbed;
    };
    // Five men are probed while the limit is at least 5, four men while it is at least 4. At limit
    // 4 the two part ways, and the in-search and root probes must agree in every row.
    const Case cases[] = {{6, true, true}, {5, true, true}, {4, false, true}, {3, false, false}, {0, false, false}};
    for (const Case& c : cases) {
        TB_PROBE_LIMIT = c.limit;
        SCOPED_TRACE(c.limit);
        TablebaseRoot root;
        EXPECT_EQ(tablebasesProbeWDL(&five, 0) != TB_RESULT_FAILED, c.fiveProbed);
        EXPECT_EQ(tablebasesProbeRoot(&five, &root), c.fiveProbed);
        EXPECT_EQ(tablebasesProbeWDL(&four, 0) != TB_RESULT_FAILED, c.fourProbed);
        EXPECT_EQ(tablebasesProbeRoot(&four, &root), c.fourProbed);
    }
    // Below the limit the men count no longer waits for the probe depth.
    TB_PROBE_LIMIT = 4;
    TB_PROBE_DEPTH = 10;
    // With the limit at 4, four men are the largest size allowed and must wait for depth 10, so
    // depth 1 fails. Three men lie below the limit and answer at once.
    EXPECT_EQ(tablebasesProbeWDL(&four, 1), TB_RESULT_FAILED);
    Board three = boardFrom("8/8/8/8/8/2k5/8/R3K3 b - - 0 1");
    EXPECT_EQ(tablebasesProbeWDL(&three, 1), TB_LOSS);
}

TEST_F(TablebaseEngine, WithoutTheFiftyMoveRuleCursedResultsCount) {
    loadTablebases(syzygyDir());
    // A cursed win for White (the tables' longest in KBBvKN), seen from both sides.
    Board blackToMove = boardFrom("8/8/8/1B6/8/8/8/1KBk2n1 b - - 0 1");
    TablebaseRoot root;
    // The root probe supplies the losing side's best move, which is played below to get the same
    // ending with White to move.
    ASSERT_TRUE(tablebasesProbeRoot(&blackToMove, &root));
    Board whiteToMove = blackToMove;
    UndoInfo undo;
    applyMove(&whiteToMove, root.best, &undo);
    // The in-search probe refuses a position whose half-move counter is not zero, so the count
    // left by the move has to be cleared.
    whiteToMove.halfMoveCounter = 0;

    struct Case {
        int rule;
        unsigned black, white;
        const char* blackScore;
    };
    // With the rule on, the two sides get the blessed loss and the cursed win, and the search
    // reports 0. With it off, the same positions count as a plain loss and a plain win.
    const Case cases[] = {{1, TB_BLESSED_LOSS, TB_CURSED_WIN, "score cp 0 "}, {0, TB_LOSS, TB_WIN, "score cp -31128 "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        TB_50_MOVE_RULE = c.rule;
        EXPECT_EQ(tablebasesProbeWDL(&blackToMove, 0), c.black);
        EXPECT_EQ(tablebasesProbeWDL(&whiteToMove, 0), c.white);
        ASSERT_TRUE(tablebasesProbeRoot(&blackToMove, &root));
        EXPECT_EQ(root.wdl, c.black);
        EXPECT_NE(searchDepth("8/8/8/1B6/8/8/8/1KBk2n1 b - - 0 1", 5).output.find(c.blackScore), std::string::npos);
    }
    // A loss the counter already turns into a draw is a loss again without the rule.
    Board counted = boardFrom("8/5r2/3R4/8/8/6k1/1P6/3K4 b - - 90 1");
    TB_50_MOVE_RULE = 1;
    ASSERT_TRUE(tablebasesProbeRoot(&counted, &root));
    // The next test finds more than 60 half-moves to go in this position with the counter at 0.
    // With 90 already played the sum passes 100, so the loss becomes a draw by rule.
    EXPECT_EQ(root.wdl, TB_BLESSED_LOSS);
    TB_50_MOVE_RULE = 0;
    ASSERT_TRUE(tablebasesProbeRoot(&counted, &root));
    EXPECT_EQ(root.wdl, TB_LOSS);
}

// The root word's result class counts the half-moves already played.
TEST_F(TablebaseEngine, RootWordAccountsForTheFiftyMoveCounter) {
    loadTablebases(syzygyDir());
    TbPosition loser = tbPositionFrom("8/5r2/3R4/8/8/6k1/1P6/3K4 b - - 0 1");
    unsigned results[TB_MOVE_LIST + 1];
    unsigned word = tb_probe_root(&loser, results);
    // Code 0 is a loss that the rule does not save with the counter at 0, so the distance is at
    // most 100 and the subtractions below do not go negative.
    ASSERT_EQ(tbResultWdl(word), 0u);
    int lossDistance = int(tbResultDtz(word));
    ASSERT_GT(lossDistance, 60);
    TbPosition winner;
    // The move is taken from the word itself, so winner is the position after the loser's chosen
    // move, now with the winning side to move.
    ASSERT_TRUE(brontel_do_move(&winner, &loser, tbMakeMove(int(tbResultFrom(word)), int(tbResultTo(word)), 0)));
    int success;
    int winDistance = probe_dtz(&winner, &success);
    ASSERT_GT(winDistance, 50);

    struct Case {
        TbPosition pos;
        int distance;
        int rule50;
        unsigned code;
    };
    // The result holds while counter plus distance is at most 100. With a distance of 64, a
    // counter of 36 gives 100 and still loses, while 37 gives 101 and turns code 0 into 1. For the
    // winner the same step turns 4 into 3.
    const Case cases[] = {{loser, lossDistance, 100 - lossDistance, 0},
                          {loser, lossDistance, 101 - lossDistance, 1},
                          {winner, winDistance, 100 - winDistance, 4},
                          {winner, winDistance, 101 - winDistance, 3}};
    for (const Case& c : cases) {
        TbPosition pos = c.pos;
        pos.rule50 = uint8_t(c.rule50);
        unsigned chosen = tb_probe_root(&pos, results);
        EXPECT_EQ(tbResultWdl(chosen), c.code) << "rule50 " << c.rule50;
        // The counter changes the result class alone; the distance in the word must stay the one
        // measured with the counter at its starting value.
        EXPECT_EQ(int(tbResultDtz(chosen)), c.distance);
    }
}

}  // namespace
