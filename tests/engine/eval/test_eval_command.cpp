// The "eval" debugging command: a readable breakdown that adds up to the
// value the search's evaluation returns.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "eval/evaluate.h"
#include "nnue/network.h"
#include "eval_fixture.h"
#include "eval_symmetric_weights.h"
#include "search/settings.h"
#include "uci/uci.h"

namespace {

// Runs the "eval" command on several positions, captures what it prints and recomputes its figures
// from the text. The output is read strictly in order: a heading, one row per term, the phase and
// scale, the evaluation and last the network's value. Row totals are summed and blended again to
// match the printed evaluation, which is then compared with evaluateBoard under the same contempt.
// Since each getline consumes a line, a check added or moved must follow the printed order.
struct Row {
    std::string name;
    std::vector<std::string> cells;  // six columns
};

// A string of nothing but spaces has no first non-space character, so it gives "" before b is
// used. Only spaces are stripped, not tabs or line ends.
std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

std::vector<std::string> words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The command writes to standard output, so the capture has to start before the call, and reading
// it back also ends the capture.
std::string runEval(UciState* state) {
    ::testing::internal::CaptureStdout();
    uciEval(state);
    return ::testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(EvalCommand, RowsAddUpToTheEvaluation) {
    HandTunedEvaluation handTuned;
    SyntheticNetworks networks(symmetricPKWeights(), symmetricEGWeights());
    const char* expectedNames[] = {"Material", "Pawns",      "PK network", "Knights",         "Bishops",
                                   "Rooks",    "Queens",     "Kings",      "Passed",          "Threats",
                                   "Space",    "Closedness", "Contempt",   "Endgame network", "Complexity"};
    const char* fens[] = {
        "r3k2r/2pb1ppp/2pp1q2/p7/1nP1B3/1P2P3/P2N1PPP/R2QK2R w KQkq a6 0 14",
        "8/5pk1/6p1/8/3R4/6P1/r4PK1/8 b - - 0 40",
        StartPosition,
    };
    // Two different non-zero values make the Contempt row count in the sums and let a mix-up of
    // the two settings show.
    ContemptDrawPenalty = 7;
    ContemptComplexity = 5;
    for (const char* fen : fens) {
        UciState state{};  // the command needs only the board
        state.board = boardFrom(fen);
        std::istringstream out(runEval(&state));
        std::string line;

        std::getline(out, line);
        EXPECT_EQ(words(line), (std::vector<std::string>{"Term", "|", "White", "MG", "White", "EG", "|", "Black", "MG",
                                                         "Black", "EG", "|", "Total", "MG", "Total", "EG"}));
        int mg = 0, eg = 0;
        // The rows must come in exactly this order, and a missing row shows up as a wrong name or
        // as the end of the output.
        for (const char* name : expectedNames) {
            ASSERT_TRUE(std::getline(out, line));
            std::vector<std::string> parts;
            std::stringstream ss(line);
            for (std::string part; std::getline(ss, part, '|');) parts.push_back(part);
            // Three bars cut the row into four parts: the name, White, Black and the total, the
            // last three holding a midgame and an endgame number each.
            ASSERT_EQ(parts.size(), 4u) << line;
            EXPECT_EQ(trim(parts[0]), name);
            auto white = words(parts[1]), black = words(parts[2]), total = words(parts[3]);
            ASSERT_EQ(white.size(), 2u);
            ASSERT_EQ(black.size(), 2u);
            ASSERT_EQ(total.size(), 2u);
            // A term that is not split by colour prints "--" for both sides. Its total still
            // enters the sums below, or the blend would not match.
            if (white[0] != "--") {
                EXPECT_EQ(std::stoi(total[0]), std::stoi(white[0]) - std::stoi(black[0])) << line;
                EXPECT_EQ(std::stoi(total[1]), std::stoi(white[1]) - std::stoi(black[1])) << line;
            } else {
                EXPECT_EQ(white, (std::vector<std::string>{"--", "--"}));
                EXPECT_EQ(black, (std::vector<std::string>{"--", "--"}));
            }
            mg += std::stoi(total[0]);
            eg += std::stoi(total[1]);
        }

        // Recompute the blend from the printed numbers.
        int phase = 0, scale = 0;
        ASSERT_TRUE(std::getline(out, line));
        ASSERT_EQ(std::sscanf(line.c_str(), "Phase %d/24, scale %d/128", &phase, &scale), 2) << line;
        EXPECT_EQ(phase, gamePhase(&state.board));
        // Turns the phase into a share of 256, where adding half of 24 rounds to the nearest.
        // Phase 20 gives (5120 + 12) / 24 = 213, so the endgame half weighs 213 and the midgame
        // half 43.
        int p = (phase * 256 + 12) / 24;
        // The scale acts on the endgame half alone. Both divisions truncate toward zero, so the
        // scaled endgame part must be divided by 128 before the sum is divided by 256, or the
        // result can differ by one.
        int blended = (mg * (256 - p) + eg * p * scale / 128) / 256;

        int whiteView = 0, sideToMove = 0;
        ASSERT_TRUE(std::getline(out, line));
        ASSERT_EQ(std::sscanf(line.c_str(), "Evaluation: %d (White's view, blended), %d (side to move, with tempo)",
                              &whiteView, &sideToMove),
                  2)
            << line;
        EXPECT_EQ(whiteView, blended) << fen;

        // The search's evaluation with the contempt a search from here would use.
        auto evalState = makeEvalState();
        // The settings above give 7 + 5 = 12 for the midgame half and 7 for the endgame half.
        // Contempt is held from White's view, so its sign turns when Black is the side to move.
        evalState->contempt = S(12, 7) * (state.board.turn == WHITE ? 1 : -1);
        EXPECT_EQ(evaluateBoard(evalState.get(), 0, &state.board), sideToMove) << fen;

        // The network's value beside it, from both views, and which one the search uses.
        int networkWhite = 0, networkSide = 0;
        ASSERT_TRUE(std::getline(out, line));
        ASSERT_EQ(std::sscanf(line.c_str(), "Network: %d (White's view), %d (side to move); in use: hand-tuned",
                              &networkWhite, &networkSide),
                  2)
            << line;
        // The network's line is what the search would use under it, contempt included.
        {
            NetworkEvaluation network;
            nnueMarkStale(&evalState->nnueStack[0]);
            EXPECT_EQ(networkSide, evaluateBoard(evalState.get(), 0, &state.board)) << fen;
        }
        // The two printed values differ only in sign: the side to move's value is negated for
        // White's view when Black is to move.
        EXPECT_EQ(networkWhite, state.board.turn == WHITE ? networkSide : -networkSide) << fen;
        EXPECT_FALSE(std::getline(out, line)) << line;
    }
    ContemptDrawPenalty = 0;
    ContemptComplexity = 0;
}
