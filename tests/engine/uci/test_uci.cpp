// Command handlers of the UCI dialogue: option echoes, positions, perft.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "search/thread.h"
#include "test_support.h"
#include "search/settings.h"
#include "uci/uci.h"

namespace {

// Every test starts from a new UciState and frees its pool at the end. Settings such as
// ANALYSISMODE and MoveOverhead are globals outside that state, so a test that changes them has to
// put them back itself.
class Uci : public ::testing::Test {
protected:
    UciState state;
    void SetUp() override {
        initEngineOnce();
        initUciState(&state);
    }
    void TearDown() override { freeThreadPool(state.threads); }
    // Returns exactly what the handler printed, so a test can compare the whole answer, line end
    // included.
    std::string setOption(const char* line) {
        ::testing::internal::CaptureStdout();
        uciSetOption(line, &state);
        std::fflush(stdout);
        return ::testing::internal::GetCapturedStdout();
    }
    // An empty result means that the line was accepted without complaint; the new position is then
    // in state.board.
    std::string position(const char* line) {
        ::testing::internal::CaptureStdout();
        uciPosition(line, &state);
        std::fflush(stdout);
        return ::testing::internal::GetCapturedStdout();
    }
};

}  // namespace

TEST_F(Uci, OptionEchoesShowTheValueInUse) {
    struct Case {
        const char* line;
        // The echo carries the value after clamping or rounding, not the one requested: Hash 100
        // becomes 64 and MultiPV 500 becomes 256. A number too long for 64 bits still clamps to
        // the maximum. It is empty for a check option given anything but true or false, which is
        // ignored silently.
        const char* echo;
    } cases[] = {
        {"setoption name Hash value 100", "info string set Hash to 64MB\n"},
        {"setoption name Hash value 1", "info string set Hash to 2MB\n"},
        {"setoption name Hash value -5", "info string set Hash to 2MB\n"},
        {"setoption name Threads value 0", "info string set Threads to 1\n"},
        {"setoption name MultiPV value 500", "info string set MultiPV to 256\n"},
        {"setoption name MultiPV value 3", "info string set MultiPV to 3\n"},
        {"setoption name ContemptDrawPenalty value -1000", "info string set ContemptDrawPenalty to -300\n"},
        {"setoption name ContemptComplexity value 17", "info string set ContemptComplexity to 17\n"},
        {"setoption name MoveOverhead value 99999999999999999999", "info string set MoveOverhead to 10000\n"},
        {"setoption name MoveOverhead value abc",
         "info string MoveOverhead value 'abc' is not a number, option unchanged\n"},
        {"setoption name SyzygyProbeDepth value 200", "info string set SyzygyProbeDepth to 127\n"},
        {"setoption name AnalysisMode value true", "info string set AnalysisMode to true\n"},
        {"setoption name AnalysisMode value yes", ""},
        {"setoption name Ponder value true", "info string set Ponder to true\n"},
        {"setoption name ponder value false", "info string set Ponder to false\n"},
        {"setoption name Ponder value maybe", ""},
        {"setoption name UCI_Chess960 value true", "info string set UCI_Chess960 to true\n"},
        // An unknown name is named back, and no option changes.
        {"setoption name NoSuchOption value 3", "info string unknown option NoSuchOption\n"},
        {"setoption name Multi PV  value 7", "info string unknown option Multi PV\n"},
        {"setoption name MultiPVs value 7", "info string unknown option MultiPVs\n"},
        {"setoption name  Clear  Hash", "info string unknown option Clear  Hash\n"},
    };
    // The rows run in order on one state, and the checks after the loop depend on that. MultiPV
    // goes to 256 and then to 3, and the misspelt names further down must leave it at 3. In the
    // same way, the value yes must not switch AnalysisMode off again.
    for (const Case& c : cases) EXPECT_EQ(setOption(c.line), c.echo) << c.line;
    EXPECT_EQ(state.multiPV, 3);
    EXPECT_EQ(ANALYSISMODE, 1);
    EXPECT_EQ(state.chess960, 1);
    // Globals outlive the fixture. Without these lines MoveOverhead would stay at 10000 and
    // AnalysisMode would stay on for the tests that follow.
    setOption("setoption name AnalysisMode value false");
    setOption("setoption name MoveOverhead value 100");
    setOption("setoption name ContemptDrawPenalty value 0");
    setOption("setoption name ContemptComplexity value 0");
    setOption("setoption name SyzygyProbeDepth value 0");
}

TEST_F(Uci, PositionMoveListsStopAtTheFirstMoveThatCannotBePlayed) {
    // The position after two good moves, expected wherever the third one fails.
    const char* afterE4E5 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2";
    struct Case {
        const char* line;
        const char* fen;
        const char* message;  // nullptr: the whole list is played silently
    } cases[] = {
        {"position startpos moves e2e4 e7e5 g1f3", "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2",
         nullptr},
        {"position startpos moves  e2e4   e7e5 ", afterE4E5, nullptr},
        {"position startpos moves e2e4 e7e5 e9e9 g1f3", afterE4E5,
         "info string move 3 (e9e9) is not legal here, the position stops before it\n"},
        {"position startpos moves e2e4 e7e5 e1g1 g1f3", afterE4E5,
         "info string move 3 (e1g1) is not legal here, the position stops before it\n"},
        {"position startpos moves e2e4 e7e5 g1", afterE4E5,
         "info string move 3 (g1) is not legal here, the position stops before it\n"},
        {"position startpos moves e2e4 e7e5 g1f3xxxxxxxxxxxxxxxxxxxx b8c6", afterE4E5,
         "info string move 3 (g1f3xxxxxxxxxxxx) is not legal here, the position stops before it\n"},
        {"position startpos moves e7e5 e2e4", StartPosition,
         "info string move 1 (e7e5) is not legal here, the position stops before it\n"},
    };
    // Move numbers in the messages count from 1. The bad moves fail in different ways: squares off
    // the board, castling through its own pieces, a token that is too short, a legal move with a
    // tail, and a move of the side not to move. Legal moves after the bad one must not be played
    // either, and an overlong token is shortened in the message.
    for (const Case& c : cases) {
        EXPECT_EQ(position(c.line), c.message ? c.message : "") << c.line;
        EXPECT_EQ(fenOf(state.board), c.fen) << c.line;
    }

    // A move list after a FEN is played just as one after startpos: the king arrives on b2 and the
    // turn passes to Black.
    position("position fen 8/8/8/8/8/8/8/K6k w - - 0 1 moves a1b2");
    EXPECT_EQ(state.board.squares[sq("b2")], makePiece(KING, WHITE));
    EXPECT_EQ(state.board.turn, BLACK);

    // Moves without startpos or fen are not played on the board left behind.
    position("position startpos moves e2e4");
    // e7e5 would be legal on the board left by the line before, so an unchanged position proves
    // that it was not played.
    position("position moves e7e5");
    // The en passant field is a dash although the pawn moved two squares; no black pawn stands
    // ready to capture on e3.
    EXPECT_EQ(fenOf(state.board), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
}

TEST_F(Uci, PositionHistoryIsDroppedAtIrreversibleMoves) {
    position("position startpos moves e2e4 e7e5 g1f3 b8c6 f3g1 c6b8");
    // The two pawn moves leave no history behind them, and the four knight moves after them are
    // reversible, which makes 4. The extra d2d4 below empties it again.
    EXPECT_EQ(state.board.historyCount, 4);
    position("position startpos moves e2e4 e7e5 g1f3 b8c6 f3g1 c6b8 d2d4");
    EXPECT_EQ(state.board.historyCount, 0);
}

TEST_F(Uci, LongReversibleGamesNeverOverflowTheHistory) {
    std::string line = "position fen 4k3/8/8/8/8/8/8/R3K3 w - - 0 1 moves";
    // Four plies that lead back to the starting squares, so the group can be repeated: 400 times 4
    // gives 1600 plies without a capture or pawn move. The FEN grants no castling rights, so the
    // king and rook moves lose none.
    for (int i = 0; i < 400; i++) line += " a1a2 e8d8 a2a1 d8e8";
    position(line.c_str());
    // At least MAX_PLY entries must stay free however long the game was. The half-move counter is
    // not trimmed along with the history and still shows all 1600 plies.
    EXPECT_LE(state.board.historyCount, HISTORY_SIZE - MAX_PLY);
    EXPECT_EQ(state.board.halfMoveCounter, 1600);
}

TEST_F(Uci, InvalidPositionsKeepTheBoardAndSayWhy) {
    position("position startpos moves e2e4");
    std::string before = fenOf(state.board);
    // In turn: four ranks instead of eight, no FEN at all, a last rank one square short, and a
    // white king in check with Black to move. Each gets exactly one line of explanation, and moves
    // after a rejected FEN are not played.
    for (const char* line : {"position fen 8/8/8/8 w - - 0 1 moves a1a2", "position fen",
                             "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq - 0 1",
                             "position fen 4k3/8/8/8/8/8/8/4K2r b - - 0 1"}) {
        std::string output = position(line);
        EXPECT_EQ(output.rfind("info string ", 0), 0u) << line;
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << line;
        EXPECT_EQ(fenOf(state.board), before) << line;
    }
    // A rejected line leaves nothing behind that would disturb the next valid one.
    EXPECT_EQ(position("position startpos"), "");
}

TEST_F(Uci, PerftCommand) {
    // Depth 0 counts the position itself, hence 1; a negative or absent depth is treated the same
    // way. No position is sent first, so the 20 and 8902 also rely on initUciState setting up the
    // starting position.
    struct Case {
        const char* line;
        const char* output;
    } cases[] = {{"perft 0", "1\n"}, {"perft 1", "20\n"}, {"perft 3", "8902\n"}, {"perft -4", "1\n"}, {"perft", "1\n"}};
    for (const Case& c : cases) {
        ::testing::internal::CaptureStdout();
        uciPerft(c.line, &state);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.output) << c.line;
    }
    // A stopped perft prints no count.
    std::atomic<int> stop{1};
    for (const char* line : {"perft 3", "go perft 3"}) {
        ::testing::internal::CaptureStdout();
        uciPerft(line, &state, &stop);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << line;
    }
}

// "go perft N": a "move: count" line per legal move in UCI text, then the
// total line of "perft N", which the split's counts add up to.
TEST_F(Uci, GoPerftSplitsTheCountByRootMove) {
    // moves is the number of root moves and total the number of leaves, so they agree only at
    // depth 1 or when both are 0. The last row is a stalemate: no move lines, just a total of 0.
    struct Case {
        const char* fen;
        int depth;
        int moves;
        uint64_t total;
        bool chess960;
    } cases[] = {
        {StartPosition, 1, 20, 20, false},
        {StartPosition, 3, 20, 8902, false},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 2, 48, 2039, false},
        {"1rkbb1rn/pppp1pqp/8/2n1P1p1/3P4/P5P1/1PP1P2P/NRKBBQRN w GBgb - 1 7", 2, 30, 829, true},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 2, 0, 0, false},
    };
    for (const Case& c : cases) {
        // The board is set directly, without the position handler, so the state's flag has to be
        // switched along with it.
        state.chess960 = c.chess960;
        boardFromFEN(&state.board, c.fen, c.chess960);
        std::string line = "go perft " + std::to_string(c.depth);
        ::testing::internal::CaptureStdout();
        uciPerft(line.c_str(), &state);
        std::istringstream out(::testing::internal::GetCapturedStdout());
        std::string text;
        int moves = 0;
        uint64_t sum = 0;
        std::set<std::string> named;
        // getline has already stored the line when the search for the separator fails, so after
        // the loop text holds the total line, which is compared below.
        while (std::getline(out, text) && text.find(": ") != std::string::npos) {
            std::string move = text.substr(0, text.find(": "));
            // Four characters, or five with a promotion letter.
            EXPECT_TRUE(move.size() == 4 || move.size() == 5) << text;
            // A move printed twice would raise moves but not the size of this set, so both are
            // compared with the expected count.
            named.insert(move);
            sum += std::stoull(text.substr(text.find(": ") + 2));
            moves++;
        }
        EXPECT_EQ(text, std::to_string(c.total)) << c.fen;
        EXPECT_FALSE(std::getline(out, text)) << "nothing after the total: " << text;
        EXPECT_EQ(moves, c.moves) << c.fen;
        EXPECT_EQ(int(named.size()), c.moves) << c.fen;
        EXPECT_EQ(sum, c.total) << c.fen;
    }
    // Castling in Chess960 is named king takes rook.
    boardFromFEN(&state.board, "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", 1);
    ::testing::internal::CaptureStdout();
    // The last row left state.chess960 false, so the king-takes-rook names must follow from the
    // flag given to boardFromFEN.
    uciPerft("go perft 1", &state);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("e1h1: 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("e1a1: 1\n"), std::string::npos) << out;
}
