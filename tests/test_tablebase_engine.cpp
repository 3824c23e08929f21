// The engine's side of tablebases: the SyzygyPath option, the in-search
// WDL probe rules and the root DTZ probe.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "board/makemove.h"
#include "movegen/movegen.h"
#include "search/threadpool.h"
#include "tablebase_test_support.h"
#include "tablebases/tablebases.h"
#include "tablebases/tbmovegen.h"
#include "tablebases/tbprobe.h"
#include "test_support.h"
#include "uci/settings.h"
#include "uci/uci.h"

namespace {

// The loaded tables, TB_PROBE_DEPTH and ANALYSISMODE are globals that outlive a test, so the
// fixture puts them back after each one. Where no tables are installed, SetUp skips and the test
// body does not run.
class TablebaseEngine : public testing::Test {
protected:
    void SetUp() override {
        if (!syzygyAvailable()) GTEST_SKIP() << "no Syzygy tables at " << syzygyDir();
        initEngineOnce();
        // Clears excludedMoves too: the analysis test counts the entries that differ from
        // MOVE_NONE, so leftovers would spoil its total.
        std::memset(&limits, 0, sizeof limits);
        limits.multiPV = 1;
    }
    void TearDown() override {
        loadTablebases("<empty>");
        TB_PROBE_DEPTH = 0;
        ANALYSISMODE = 0;
    }
    // Sends the option through the UCI handler and returns what it printed. Capture starts after
    // initUciState, so output from the set-up stays out of the result. The state and its threads
    // last for this call only, while the tables stay loaded for the caller to probe.
    static std::string setPath(const std::string& value) {
        UciState state;
        initUciState(&state);
        std::string line = "setoption name SyzygyPath value " + value;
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
    // The whole output is compared, so the order of the two lines counts as well. One WDL and one
    // DTZ file for king and queen against king give the counts 1 and 1 and a largest size of 3
    // men.
    EXPECT_EQ(setPath(dir.path), "info string Found 1 WDL, 0 DTM and 1 DTZ tablebase files. Largest 3-men\n"
                                 "info string set SyzygyPath to " + dir.path + "\n");
    EXPECT_EQ(TB_LARGEST, 3);
    // Unloading prints the echo alone, with no summary line before it.
    EXPECT_EQ(setPath("<empty>"), "info string set SyzygyPath to <empty>\n");
    EXPECT_EQ(TB_LARGEST, 0);
}

TEST_F(TablebaseEngine, SecondPathReleasesTheFirstSet) {
    // rfind with position 0 can match at the start only, so this tests a prefix and leaves the
    // echo after it unchecked.
    EXPECT_EQ(setPath(syzygyDir()).rfind("info string Found 47 WDL, 0 DTM and 47 DTZ tablebase files. Largest 5-men\n", 0), 0u);
    Board rook = boardFrom("8/8/8/8/8/2k5/8/R3K3 w - - 0 1");
    EXPECT_EQ(tablebasesProbeWDL(&rook, 0), TB_WIN);
    TempDir dir;
    dir.copyIn(syzygyDir() + "/KQvK.rtbw", "KQvK.rtbw");
    EXPECT_EQ(setPath(dir.path).rfind("info string Found 1 WDL, 0 DTM and 0 DTZ tablebase files. Largest 3-men\n", 0), 0u);
    // The second directory has no rook table, so an answer here could come only from the first set
    // still being in use.
    EXPECT_EQ(tablebasesProbeWDL(&rook, 0), TB_RESULT_FAILED);
    Board queen = boardFrom("8/8/8/8/8/2k5/Q7/4K3 b - - 0 1");
    // The WDL file alone is enough for this probe, although no DTZ file was copied. The result is
    // from the side to move's view, hence a loss for Black.
    EXPECT_EQ(tablebasesProbeWDL(&queen, 0), TB_LOSS);
}

TEST_F(TablebaseEngine, InSearchProbeRules) {
    loadTablebases(syzygyDir());
    struct Case {
        const char* fen;
        int depth;
        int probeDepth;
        unsigned expected;
    };
    // The probe depth holds back only positions with as many men as the largest table, here five.
    // With probeDepth 10, the five-men position fails at depth 4 and is answered at depth 10,
    // while the four-men rook ending is answered at depth 1.
    const Case cases[] = {
        {"8/8/8/8/8/2k5/8/R3K3 w - - 0 1", 0, 0, TB_WIN},
        {"8/8/8/8/8/2k5/8/R3K3 b - - 0 1", -3, 0, TB_LOSS},
        {"8/8/8/8/8/2k5/8/R3K3 w - - 5 9", 10, 0, TB_RESULT_FAILED},    // half-move counter not zero
        {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", 10, 0, TB_RESULT_FAILED},     // castling rights
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 10, 0, TB_WIN},
        {"8/5r2/3R4/8/8/6k1/1P6/3K4 b - - 0 1", 4, 10, TB_RESULT_FAILED},  // five men below the probe depth
        {"8/5r2/3R4/8/8/6k1/1P6/3K4 b - - 0 1", 10, 10, TB_LOSS},
        {"8/8/8/2k5/8/8/4R3/4K1r1 w - - 0 1", 1, 10, TB_DRAW},        // fewer men: any depth
        {"8/8/8/1qk5/8/8/1P2R3/4KQ2 w - - 0 1", 20, 0, TB_RESULT_FAILED},  // six men, no table
        {"8/8/8/2k5/8/8/8/4K3 b - - 0 1", 0, 0, TB_DRAW},
    };
    for (const Case& c : cases) {
        TB_PROBE_DEPTH = c.probeDepth;
        Board board = boardFrom(c.fen);
        EXPECT_EQ(tablebasesProbeWDL(&board, c.depth), c.expected) << c.fen << " depth " << c.depth;
    }
}

// Uses no fixture because the conversion reads no table files, so it runs even where the other
// tests are skipped.
TEST(TablebaseScore, CodesBecomeBoundedTablebaseScores) {
    struct Case {
        unsigned code;
        int height;
        int value;
        Bound bound;
    };
    // The height makes quick wins and slow losses score better: a win at height 3 is TBWIN - 3, a
    // loss at height 5 is 5 - TBWIN. A win is a lower bound, since a mate may score higher, and a
    // loss an upper bound. Cursed wins and blessed losses are exact draws because of the
    // fifty-move rule.
    const Case cases[] = {{TB_WIN, 3, TBWIN - 3, BOUND_LOWER},    {TB_LOSS, 5, 5 - TBWIN, BOUND_UPPER},
                          {TB_CURSED_WIN, 2, 0, BOUND_EXACT},     {TB_BLESSED_LOSS, 2, 0, BOUND_EXACT},
                          {TB_DRAW, 7, 0, BOUND_EXACT}};
    for (const Case& c : cases) {
        TablebaseScore score = tablebaseScore(c.code, c.height);
        EXPECT_EQ(score.value, c.value) << c.code;
        EXPECT_EQ(score.bound, c.bound) << c.code;
    }
}

// Applies an engine move and returns the position's WDL from the mover's side.
int wdlAfter(const Board& root, Move move) {
    Board board = root;
    UndoInfo undo;
    applyMove(&board, move, &undo);
    TbPosition pos = tbPositionFromBoard(&board, 0);
    int success;
    int wdl = probe_wdl(&pos, &success);
    EXPECT_NE(success, 0);
    // After the move the probe answers for the opponent, so its -2 is the mover's 2.
    return -wdl;
}

bool isLegal(Board board, Move move) {
    Move moves[MOVE_LIST_SIZE];
    int count = genAllLegalMoves(&board, moves);
    // Whole moves are compared, so a promotion or en-passant capture carrying the wrong move type
    // is not found.
    return std::find(moves, moves + count, move) != moves + count;
}

TEST_F(TablebaseEngine, RootProbePlaysAMoveThatKeepsTheResult) {
    loadTablebases(syzygyDir());
    struct Case {
        const char* fen;
        int wdl;
    };
    const Case cases[] = {
        {"8/8/8/8/3R4/2k5/8/7K w - - 0 1", 2},
        {"8/4P3/8/8/8/8/k7/7K w - - 0 1", 2},            // promotion
        {"8/8/8/3pP3/8/8/k7/7K w - d6 0 1", 2},           // en passant on the board
        {"8/8/8/8/8/2k5/8/R3K3 b - - 0 1", -2},
        {"8/8/8/3r4/8/1k6/8/1K2R3 w - - 0 1", 0},         // KRvKR draw
        {"8/5r2/3R4/8/8/6k1/1P6/3K4 b - - 0 1", -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        Board board = boardFrom(c.fen);
        TbPosition root = tbPositionFromBoard(&board, 0);
        // The table's WDL runs from -2 to 2 and tb_probe_wdl's code from 0 to 4, so a loss of -2
        // is expected as 0 and a draw as 2.
        ASSERT_EQ(tb_probe_wdl(&root), unsigned(c.wdl + 2));
        // Both start as MOVE_NULL so that the MOVE_NONE expected in ponder must have been written
        // by the probe.
        Move best = MOVE_NULL, ponder = MOVE_NULL;
        ASSERT_TRUE(tablebasesProbeDTZ(&board, &limits, &best, &ponder));
        EXPECT_EQ(ponder, MOVE_NONE);
        EXPECT_TRUE(isLegal(board, best));
        EXPECT_EQ(wdlAfter(board, best), c.wdl);
    }
}

TEST_F(TablebaseEngine, RootProbeIsSkippedWhenTheSearchMustRun) {
    loadTablebases(syzygyDir());
    Board board = boardFrom("8/8/8/8/3R4/2k5/8/7K w - - 0 1");
    Move best, ponder;
    limits.multiPV = 2;
    EXPECT_FALSE(tablebasesProbeDTZ(&board, &limits, &best, &ponder));
    // Each limit is put back before the next is set, so every refusal has a single cause.
    limits.multiPV = 1;
    limits.bySearchMoves = 1;
    EXPECT_FALSE(tablebasesProbeDTZ(&board, &limits, &best, &ponder));
    limits.bySearchMoves = 0;
    Board castling = boardFrom("4k3/8/8/8/8/8/8/R3K3 w Q - 0 1");
    EXPECT_FALSE(tablebasesProbeDTZ(&castling, &limits, &best, &ponder));
    Board six = boardFrom("8/8/8/1qk5/8/8/1P2R3/4KQ2 w - - 0 1");
    EXPECT_FALSE(tablebasesProbeDTZ(&six, &limits, &best, &ponder));
}

TEST_F(TablebaseEngine, AnalysisModeExcludesMovesThatChangeTheResult) {
    loadTablebases(syzygyDir());
    ANALYSISMODE = 1;
    // The rook on d4 hangs to the king: king moves and some rook moves draw.
    Board board = boardFrom("8/8/8/8/3R4/2k5/8/7K w - - 0 1");
    Move best = MOVE_NULL, ponder = MOVE_NULL;
    testing::internal::CaptureStdout();
    // In analysis mode the probe returns false and leaves best alone, so the search still runs,
    // but it fills limits.excludedMoves and prints a line for each move it rules out.
    EXPECT_FALSE(tablebasesProbeDTZ(&board, &limits, &best, &ponder));
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(best, MOVE_NULL);

    Move moves[MOVE_LIST_SIZE];
    int count = genAllLegalMoves(&board, moves);
    std::string expected;
    int excluded = 0;
    for (int i = 0; i < count; i++) {
        // The root is a win, so a move worth anything but 2 should be excluded. The expected list
        // is worked out by probing after each legal move, independently of the root probe.
        if (wdlAfter(board, moves[i]) == 2) continue;
        char text[8];
        moveToString(moves[i], text, 0);
        expected += std::string("info string ignoring ") + text + " as per Syzygy\n";
        EXPECT_NE(std::find(limits.excludedMoves, limits.excludedMoves + MOVE_LIST_SIZE, moves[i]),
                  limits.excludedMoves + MOVE_LIST_SIZE) << text;
        excluded++;
    }
    EXPECT_GE(excluded, 3);  // at least the three king moves
    // With each expected move already found in the list, an equal count shows that nothing else
    // was excluded.
    EXPECT_EQ(int(std::count_if(limits.excludedMoves, limits.excludedMoves + MOVE_LIST_SIZE,
                                [](Move m) { return m != MOVE_NONE; })), excluded);
    // The order of the lines is the prober's generation order; compare as sets of lines.
    auto lines = [](const std::string& text) {
        std::vector<std::string> result;
        size_t start = 0;
        // Every line ends in a newline, and text after the last one would be dropped.
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            result.push_back(text.substr(start, end - start));
        std::sort(result.begin(), result.end());
        return result;
    };
    EXPECT_EQ(lines(output), lines(expected));
}

// The root word's result class counts the half-moves already played.
TEST_F(TablebaseEngine, RootWordAccountsForTheFiftyMoveCounter) {
    loadTablebases(syzygyDir());
    TbPosition loser = tbPositionFrom("8/5r2/3R4/8/8/6k1/1P6/3K4 b - - 0 1");
    unsigned results[TB_MOVE_LIST + 1];
    unsigned word = tb_probe_root(&loser, results);
    ASSERT_EQ(tbResultWdl(word), 0u);
    int lossDistance = int(tbResultDtz(word));
    ASSERT_GT(lossDistance, 60);
    TbPosition winner;
    // Playing the loser's chosen move gives a won position for the other side, so both signs are
    // tested from one line of play.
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
    // The result is full while distance plus counter is at most 100. For a distance of 70, a
    // counter of 30 keeps the loss at code 0 and 31 turns it into a blessed loss, code 1; for the
    // winner the same step goes from 4 to 3.
    const Case cases[] = {{loser, lossDistance, 100 - lossDistance, 0}, {loser, lossDistance, 101 - lossDistance, 1},
                          {winner, winDistance, 100 - winDistance, 4}, {winner, winDistance, 101 - winDistance, 3}};
    for (const Case& c : cases) {
        TbPosition pos = c.pos;
        pos.rule50 = uint8_t(c.rule50);
        unsigned chosen = tb_probe_root(&pos, results);
        EXPECT_EQ(tbResultWdl(chosen), c.code) << "rule50 " << c.rule50;
        // The counter changes the result class only; the reported distance stays the same.
        EXPECT_EQ(int(tbResultDtz(chosen)), c.distance);
    }
}

}  // namespace
