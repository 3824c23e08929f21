// The network evaluation: the incrementally kept accumulators against a
// refresh from the board along random games, the integer output against the
// exact formula at the extremes of the weights, and EvalFile's errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "board/makemove.h"
#include "movegen/movegen.h"
#include "nnue/network.h"
#include "nnue/trainer.h"
#include "pool_support.h"
#include "search/movewrappers.h"
#include "uci/uci.h"

namespace {

// A network with weights large enough that any missed or doubled change shows.
std::vector<uint8_t> randomNetworkBytes(int hidden, bool squared, uint64_t seed) {
    Model model = makeModel(hidden, squared, seed);
    for (float& w : model.weights) w *= 8.0f;
    return quantise(model);
}

class NnueTest : public ::testing::Test {
protected:
    void SetUp() override { initEngineOnce(); }
    void TearDown() override { nnueInit(); }
    void useNetwork(const std::vector<uint8_t>& bytes) {
        ASSERT_EQ(nnueParse(&NnueActive, bytes.data(), bytes.size()), nullptr);
    }
};

void expectAccumulatorFresh(SearchThread* thread, const Board* board, const std::string& where) {
    NnueAccumulator fresh;
    nnueRefresh(&NnueActive, board, &fresh);
    const int value = nnueEvaluateStack(thread->evalState.nnueStack, thread->height, board);
    const NnueAccumulator& kept = thread->evalState.nnueStack[thread->height].acc;
    for (int side = 0; side < 2; side++)
        ASSERT_EQ(std::memcmp(kept.values[side], fresh.values[side], sizeof(int16_t) * NnueActive.hidden), 0)
            << where << " perspective " << side;
    ASSERT_EQ(value, nnueOutput(&NnueActive, &fresh, board->turn)) << where;
}

// Walks randomly down and up the game tree through the search's move
// wrappers, with null moves, preferring the special moves, and evaluates at
// about half the nodes so that some updates span several heights.
void randomWalk(const char* fen, bool chess960, uint64_t seed) {
    ThreadPool pool = makeThreadPool();
    SearchThread* thread = pool.get();
    Board* board = &thread->board;
    *board = boardFrom(fen, chess960);
    thread->height = 0;
    thread->evalState.nnueStack[0].computed = false;
    std::mt19937_64 rng(seed);
    std::vector<Move> line;
    int special = 0;
    for (int step = 0; step < 3000; step++) {
        const std::string where = std::string(fen) + " step " + std::to_string(step);
        Move moves[MOVE_LIST_SIZE];
        const int count = genAllLegalMoves(board, moves);
        const int r = int(rng() % 10);
        if (!line.empty() && (count == 0 || r < 3 || line.size() >= 40)) {
            revert(thread, board, line.back());
            line.pop_back();
        } else if (r == 3 && !board->kingAttackers) {
            applyNullMove(thread, board);
            line.push_back(MOVE_NULL);
        } else if (count > 0) {
            std::vector<Move> preferred;
            for (int i = 0; i < count; i++)
                if (moveType(moves[i]) != NORMAL_MOVE || board->squares[moveTo(moves[i])] != EMPTY)
                    preferred.push_back(moves[i]);
            const Move move = !preferred.empty() && rng() % 2 ? preferred[rng() % preferred.size()]
                                                               : moves[rng() % count];
            special += moveType(move) != NORMAL_MOVE;
            ASSERT_TRUE(apply(thread, board, move)) << where;
            line.push_back(move);
        }
        if (rng() % 2) expectAccumulatorFresh(thread, board, where);
    }
    EXPECT_GT(special, 0) << fen << ": the walk made no castling, en-passant or promotion move";
}

TEST_F(NnueTest, IncrementalAccumulatorMatchesRefreshAlongRandomGames) {
    struct Case {
        const char* fen;
        bool chess960;
    };
    const Case cases[] = {
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false},  // castling, captures
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", false},           // en passant
        {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", false},                                 // promotions
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", true},        // Chess960 castling
        {"1r2k1r1/8/8/8/8/8/8/R3K2R w KQk - 0 1", true},  // the king on its rook's square after castling
    };
    for (bool squared : {false, true}) {
        useNetwork(randomNetworkBytes(32, squared, 7));
        for (const Case& c : cases) randomWalk(c.fen, c.chess960, squared ? 11 : 12);
    }
}

// The exact value of the network's formula in wide integers, to hold the
// build's (possibly vectorised) arithmetic to.
int64_t exactOutput(const NnueNetwork& net, const NnueAccumulator& acc, int side) {
    int64_t sum = 0;
    for (int half = 0; half < 2; half++) {
        const int16_t* values = acc.values[half == 0 ? side : !side];
        for (int j = 0; j < net.hidden; j++) {
            const int64_t v = values[j] < 0 ? 0 : values[j] > NNUE_QA ? NNUE_QA : values[j];
            const int64_t w = net.outputWeights[half * net.hidden + j];
            sum += net.activation == NNUE_SCRELU ? v * v * w : v * w;
        }
    }
    if (net.activation == NNUE_SCRELU) sum /= NNUE_QA;
    const int64_t value = (sum + net.outputBias) * net.scale / (NNUE_QA * NNUE_QB);
    return value < -20000 ? -20000 : value > 20000 ? 20000 : value;
}

// Every build gives the same integers: the output agrees with the exact
// formula for accumulators at and beyond the clipping bounds, with output
// weights at the largest magnitude the trainer writes, for the largest size.
TEST_F(NnueTest, OutputEqualsExactFormulaAtTheExtremes) {
    static NnueNetwork net;
    static NnueAccumulator acc;
    std::mt19937_64 rng(5);
    for (int activation : {NNUE_CRELU, NNUE_SCRELU}) {
        for (int hidden : {16, 128, NNUE_MAX_HIDDEN}) {
            net.hidden = hidden;
            net.activation = activation;
            net.scale = 400;
            net.outputBias = int32_t(rng() % 100000) - 50000;
            for (int trial = 0; trial < 20; trial++) {
                for (int j = 0; j < 2 * hidden; j++) {
                    // Output weights: +-127 when squared (kept exact by the trainer), any int16 otherwise.
                    net.outputWeights[j] = activation == NNUE_SCRELU ? int16_t(int(rng() % 255) - 127) : int16_t(rng());
                    if (trial % 2) net.outputWeights[j] = activation == NNUE_SCRELU ? 127 : 32767;
                }
                for (int side = 0; side < 2; side++)
                    for (int j = 0; j < hidden; j++)
                        acc.values[side][j] = trial % 2 ? NNUE_QA + int16_t(rng() % 3) : int16_t(rng() % 700) - 200;
                for (int side = 0; side < 2; side++)
                    ASSERT_EQ(nnueOutput(&net, &acc, side), exactOutput(net, acc, side))
                        << "activation " << activation << " hidden " << hidden << " trial " << trial;
            }
        }
    }
}

// The byte array compiled in is a well-formed network file.
TEST_F(NnueTest, BuiltInNetworkIsInstalled) {
    EXPECT_GT(NnueActive.hidden, 0);
    EXPECT_EQ(NnueActive.hidden % NNUE_HIDDEN_STEP, 0);
}

std::string writeTemp(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = ::testing::TempDir() + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    return path;
}

std::string setOption(UciState* state, const std::string& line) {
    testing::internal::CaptureStdout();
    uciSetOption(line.c_str(), state);
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// A file that is missing or malformed is reported and the network in use
// stays; a good one is taken, and "<internal>" returns to the built-in one.
TEST_F(NnueTest, EvalFileErrorsKeepTheNetworkInUse) {
    UciState state;
    initUciState(&state);
    const Board board = boardFrom("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    const int builtIn = nnueEvaluateBoard(&NnueActive, &board);

    const std::vector<uint8_t> good = randomNetworkBytes(64, true, 3);
    std::vector<uint8_t> badMagic = good, badVersion = good, badSize = good, truncated = good, longer = good;
    badMagic[0] = 'X';
    badVersion[4] = 2;
    badSize[12] = 40;  // a hidden size that is no multiple of 16
    truncated.resize(good.size() - 1);
    longer.push_back(0);
    struct Case {
        std::string path, reason;
    };
    const Case cases[] = {
        {::testing::TempDir() + "no-such-network.tsnn", "cannot open"},
        {writeTemp("magic.tsnn", badMagic), "not a network file"},
        {writeTemp("version.tsnn", badVersion), "version"},
        {writeTemp("size.tsnn", badSize), "sizes"},
        {writeTemp("truncated.tsnn", truncated), "length"},
        {writeTemp("longer.tsnn", longer), "length"},
        {writeTemp("empty.tsnn", {}), "not a network file"},
    };
    for (const Case& c : cases) {
        const std::string out = setOption(&state, "setoption name EvalFile value " + c.path);
        EXPECT_NE(out.find("info string EvalFile"), std::string::npos) << out;
        EXPECT_NE(out.find(c.reason), std::string::npos) << out;
        EXPECT_NE(out.find("network unchanged"), std::string::npos) << out;
        EXPECT_EQ(nnueEvaluateBoard(&NnueActive, &board), builtIn) << c.path;
    }

    const std::string out = setOption(&state, "setoption name EvalFile value " + writeTemp("good.tsnn", good));
    EXPECT_NE(out.find("info string loaded network"), std::string::npos) << out;
    EXPECT_EQ(NnueActive.hidden, 64);
    const int loaded = nnueEvaluateBoard(&NnueActive, &board);
    EXPECT_NE(loaded, builtIn);
    // A bad file after a good one keeps the good one.
    setOption(&state, "setoption name EvalFile value " + cases[1].path);
    EXPECT_EQ(nnueEvaluateBoard(&NnueActive, &board), loaded);

    setOption(&state, "setoption name EvalFile value <internal>");
    EXPECT_EQ(nnueEvaluateBoard(&NnueActive, &board), builtIn);
    freeThreadPool(state.threads);
}

}  // namespace
