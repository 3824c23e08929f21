// The network evaluation: the incrementally kept accumulators, with their
// cache by king position, against a refresh from the board along random
// games for a table of layouts; the output buckets and the mirroring; the
// integer output against the exact formula at the extremes of the weights;
// and EvalFile's errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "board/makemove.h"
#include "eval/evalstate.h"
#include "eval_fixture.h"
#include "movegen/movegen.h"
#include "nnue/network.h"
#include "pool_support.h"
#include "train/random_network.h"
#include "search/driver.h"
#include "search/thread.h"
#include "search/timeman.h"
#include "tt/transposition.h"
#include "uci/uci.h"

namespace {

struct LayoutCase {
    int kingBuckets;
    bool mirrored;
    int outputBuckets;
};

std::vector<uint8_t> randomNetworkBytes(LayoutCase c, int hidden, bool squared, uint64_t seed) {
    return randomNetworkFile(randomNetworkLayout(c.kingBuckets, c.mirrored, hidden, c.outputBuckets), squared, seed);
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
    EvalState* state = &thread->evalState;
    const int value = nnueEvaluateStack(state->nnueStack, &state->nnueCache, thread->height, board);
    const NnueAccumulator& kept = state->nnueStack[thread->height].acc;
    for (int side = 0; side < 2; side++)
        ASSERT_EQ(std::memcmp(kept.values[side], fresh.values[side], sizeof(int16_t) * NnueActive.layout.hidden), 0)
            << where << " perspective " << side;
    ASSERT_EQ(value, nnueOutput(&NnueActive, &fresh, board->turn, nnueBoardOutputBucket(&NnueActive, board))) << where;
}

struct WalkCounts {
    int special = 0;      // castling, en-passant and promotion moves
    int kingMoves = 0;    // king moves, castling included
    int viewChanges = 0;  // king moves into another view of the mover
};

// Walks randomly down and up the game tree through the search's move
// wrappers, with null moves, preferring the special moves, captures and
// king moves, and evaluates at about half the nodes so that some updates
// span several heights.
WalkCounts randomWalk(SearchThread* thread, const char* fen, bool chess960, uint64_t seed) {
    WalkCounts counts;
    Board* board = &thread->board;
    *board = boardFrom(fen, chess960);
    thread->height = 0;
    beginEvaluations(&thread->evalState, 0);
    std::mt19937_64 rng(seed);
    std::vector<Move> line;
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
            // By turns: a castling, en-passant or promotion move (always at the
            // root, whose special moves may come back rarely), a capture, a king
            // move, any move.
            std::vector<Move> kinds[3];
            for (int i = 0; i < count; i++) {
                if (moveType(moves[i]) != NORMAL_MOVE) kinds[0].push_back(moves[i]);
                if (board->squares[moveTo(moves[i])] != EMPTY) kinds[1].push_back(moves[i]);
                if (pieceType(board->squares[moveFrom(moves[i])]) == KING) kinds[2].push_back(moves[i]);
            }
            const int kind = line.empty() ? 0 : int(rng() % 4);
            const Move move = kind < 3 && !kinds[kind].empty() ? kinds[kind][rng() % kinds[kind].size()]
                                                               : moves[rng() % count];
            const int mover = board->turn, kingBefore = kingSquare(board, mover);
            counts.special += moveType(move) != NORMAL_MOVE;
            if (!apply(thread, board, move)) {
                ADD_FAILURE() << where << ": a legal move was refused";
                return counts;
            }
            line.push_back(move);
            if (pieceType(board->squares[kingSquare(board, mover)]) == KING &&
                (moveType(move) == CASTLE_MOVE || kingSquare(board, mover) != kingBefore)) {
                counts.kingMoves++;
                counts.viewChanges += nnueView(NnueActive.layout, mover, kingBefore) !=
                                      nnueView(NnueActive.layout, mover, kingSquare(board, mover));
            }
        }
        if (rng() % 2) {
            expectAccumulatorFresh(thread, board, where);
            if (::testing::Test::HasFatalFailure()) return counts;
        }
    }
    return counts;
}

// Along random games every accumulator equals a refresh from the board,
// however the king buckets, the mirroring and the output buckets are laid
// out: each king move into another view rebuilds from the cache, which must
// bring every piece up to date, and every other update stays incremental.
TEST_F(NnueTest, IncrementalAccumulatorMatchesRefreshAlongRandomGames) {
    struct Game {
        const char* fen;
        bool chess960;
    };
    const Game games[] = {
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false},  // castling, captures
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", false},         // en passant
        {"4k3/pppppppp/8/1P1P1P1P/8/8/8/4K3 b - - 0 1", false},                           // ... again and again
        {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", false},                               // promotions
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", true},      // Chess960 castling
        {"1r2k1r1/8/8/8/8/8/8/R3K2R w KQk - 0 1", true},  // the king on its rook's square after castling
        {"8/2k5/8/3K4/8/8/8/8 w - - 0 1", false},         // kings alone, crossing the centre files
    };
    const LayoutCase layouts[] = {
        {1, false, 1},  // the built-in network's
        {1, true, 1},  {4, true, 8}, {16, true, 8}, {32, false, 1}, {32, true, 8},
    };
    // One thread for all: its accumulator cache must start afresh with each
    // search, after a new position or network.
    ThreadPool pool = makeThreadPool();
    int special[std::size(games)] = {};
    uint64_t seed = 11;
    for (const LayoutCase& layout : layouts) {
        // 48 hidden values: an AVX-512 build's full-width loop and its
        // half-width last 16; 400: also the cache rebuild's tiles of eight
        // vectors and the single vectors after them, at either width.
        for (int hidden : {48, 400}) {
            for (bool squared : {false, true}) {
                SCOPED_TRACE(::testing::Message() << layout.kingBuckets << " king buckets, mirrored " << layout.mirrored
                                                  << ", " << layout.outputBuckets << " output buckets, " << hidden
                                                  << " hidden, squared " << squared);
                useNetwork(randomNetworkBytes(layout, hidden, squared, seed));
                WalkCounts total;
                for (size_t i = 0; i < std::size(games); i++) {
                    const WalkCounts counts = randomWalk(pool.get(), games[i].fen, games[i].chess960, seed++);
                    if (HasFatalFailure()) return;
                    special[i] += counts.special;
                    total.kingMoves += counts.kingMoves;
                    total.viewChanges += counts.viewChanges;
                }
                EXPECT_GT(total.kingMoves, 1000);
                // Every layout but the single unmirrored bucket has king moves that change the view.
                if (layout.kingBuckets > 1 || layout.mirrored) {
                    EXPECT_GT(total.viewChanges, 100);
                }
            }
        }
    }
    for (size_t i = 0; i + 1 < std::size(games); i++)
        EXPECT_GT(special[i], 10) << games[i].fen << ": the walks made few castling, en-passant or promotion moves";
}

// A position and its horizontal mirror have the same value in a mirrored
// network with a symmetric map, and a position and its colour flip in any
// network: the perspectives see their own side of the board alike.
TEST_F(NnueTest, MirroredAndColourFlippedPositionsHaveTheSameValue) {
    const auto mirrorFiles = [](const std::string& fen) {
        const size_t space = fen.find(' ');
        std::string placement = fen.substr(0, space), out;
        std::stringstream ranks(placement);
        for (std::string rank; std::getline(ranks, rank, '/');) {
            if (!out.empty()) out += '/';
            out.append(rank.rbegin(), rank.rend());
        }
        return out + fen.substr(space);
    };
    const char* fens[] = {
        "4k3/pp3ppp/2n5/3p4/3P1B2/5N2/PP3PPP/2R3K1 w - - 0 1",  // White's king on g1, Black's on e8
        "2kr4/ppp2ppp/8/8/8/8/PPP2PPP/1K1R4 b - - 0 1",         // both kings on the queen's side
        "8/5k2/8/8/3Q4/8/2K5/8 w - - 0 1",
    };
    for (bool squared : {false, true}) {
        useNetwork(randomNetworkBytes({16, true, 8}, 32, squared, 21));
        for (const char* fen : fens) {
            const Board board = boardFrom(fen), mirrored = boardFrom(mirrorFiles(fen)),
                        flipped = boardFrom(flipFen(fen));
            const int value = nnueEvaluateBoard(&NnueActive, &board);
            EXPECT_EQ(nnueEvaluateBoard(&NnueActive, &mirrored), value) << mirrorFiles(fen);
            EXPECT_EQ(nnueEvaluateBoard(&NnueActive, &flipped), value) << flipFen(fen);
        }
        // Unmirrored, the two halves of the board have weights of their own.
        useNetwork(randomNetworkBytes({16, false, 8}, 32, squared, 21));
        const Board board = boardFrom(fens[0]), mirrored = boardFrom(mirrorFiles(fens[0]));
        EXPECT_NE(nnueEvaluateBoard(&NnueActive, &mirrored), nnueEvaluateBoard(&NnueActive, &board));
    }
}

// The output bucket goes by the number of pieces, kings included: with the
// weights of every output zero, the value is the bucket's bias alone.
TEST_F(NnueTest, OutputBucketFollowsThePieceCount) {
    std::vector<uint8_t> bytes = randomNetworkBytes({4, true, 8}, 32, false, 3);
    NnueHeader header;
    NnueLayout layout;
    ASSERT_TRUE(nnueReadHeader(bytes.data(), bytes.size(), &header));
    ASSERT_TRUE(nnueHeaderLayout(header, &layout));
    std::memset(bytes.data() + NNUE_HEADER_BYTES + 2 * nnueOutputWeightsAt(layout), 0,
                2 * (nnueOutputBiasAt(layout) - nnueOutputWeightsAt(layout)));
    uint8_t* bias = bytes.data() + NNUE_HEADER_BYTES + 2 * nnueOutputBiasAt(layout);
    for (int bucket = 0; bucket < 8; bucket++) {
        const uint32_t value = uint32_t(100 * (bucket + 1) * NNUE_QA * NNUE_QB / NNUE_OUTPUT_SCALE);
        for (int i = 0; i < 4; i++) bias[4 * bucket + i] = uint8_t(value >> (8 * i));
    }
    useNetwork(bytes);
    struct Case {
        const char* fen;
        int bucket;
    };
    const Case cases[] = {
        {"8/5k2/8/8/8/8/2K5/8 w - - 0 1", 0},                             // 2 pieces
        {"8/5k2/8/8/3Q4/8/2KPP3/8 b - - 0 1", 0},                         // 5
        {"8/5k2/8/8/3Q4/8/2KPPP2/8 w - - 0 1", 1},                        // 6
        {"r3k3/ppp5/8/8/8/8/PPP5/R3K3 w - - 0 1", 2},                     // 10
        {"r1bqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKB2 w - - 0 1", 6},      // 29
        {"r1bqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN1 w - - 0 1", 7},     // 30
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 7},  // 32
    };
    for (const Case& c : cases) {
        const Board board = boardFrom(c.fen);
        EXPECT_EQ(nnueEvaluateBoard(&NnueActive, &board), 100 * (c.bucket + 1)) << c.fen;
    }
}

// The exact value of the network's formula in wide integers, to hold the
// build's (possibly vectorised) arithmetic to.
int64_t exactOutput(const NnueNetwork& net, const NnueAccumulator& acc, int side, int bucket) {
    const int hidden = net.layout.hidden;
    int64_t sum = 0;
    for (int half = 0; half < 2; half++) {
        const int16_t* values = acc.values[half == 0 ? side : !side];
        for (int j = 0; j < hidden; j++) {
            const int64_t v = values[j] < 0 ? 0 : values[j] > NNUE_QA ? NNUE_QA : values[j];
            const int64_t w = net.outputWeights[bucket][half * hidden + j];
            sum += net.activation == NNUE_SCRELU ? v * v * w : v * w;
        }
    }
    if (net.activation == NNUE_SCRELU) sum /= NNUE_QA;
    const int64_t value = (sum + net.outputBias[bucket]) * net.scale / (NNUE_QA * NNUE_QB);
    return value < -20000 ? -20000 : value > 20000 ? 20000 : value;
}

// Every build gives the same integers: the output agrees with the exact
// formula for accumulators at and beyond the clipping bounds, with output
// weights at the largest magnitude the trainer writes, for the largest size.
TEST_F(NnueTest, OutputEqualsExactFormulaAtTheExtremes) {
    static NnueNetwork net;
    static NnueAccumulator acc;
    std::mt19937_64 rng(5);
    net.layout.outputBuckets = NNUE_MAX_OUTPUT_BUCKETS;
    for (int activation : {NNUE_CRELU, NNUE_SCRELU}) {
        for (int hidden : {16, 48, 128, NNUE_MAX_HIDDEN}) {
            net.layout.hidden = hidden;
            net.activation = activation;
            net.scale = 400;
            for (int32_t& bias : net.outputBias) bias = int32_t(rng() % 100000) - 50000;
            for (int trial = 0; trial < 20; trial++) {
                const int bucket = trial % NNUE_MAX_OUTPUT_BUCKETS;
                for (int j = 0; j < 2 * hidden; j++) {
                    // Output weights: +-127 when squared (kept exact by the trainer), any int16 otherwise.
                    int16_t& w = net.outputWeights[bucket][j];
                    w = activation == NNUE_SCRELU ? int16_t(int(rng() % 255) - 127) : int16_t(rng());
                    if (trial % 2) w = activation == NNUE_SCRELU ? 127 : 32767;
                }
                for (int side = 0; side < 2; side++)
                    for (int j = 0; j < hidden; j++)
                        acc.values[side][j] = trial % 2 ? NNUE_QA + int16_t(rng() % 3) : int16_t(rng() % 700) - 200;
                for (int side = 0; side < 2; side++)
                    ASSERT_EQ(nnueOutput(&net, &acc, side, bucket), exactOutput(net, acc, side, bucket))
                        << "activation " << activation << " hidden " << hidden << " trial " << trial;
            }
        }
    }
}

// The byte array compiled in is a well-formed network file.
TEST_F(NnueTest, BuiltInNetworkIsInstalled) {
    EXPECT_GT(NnueActive.layout.hidden, 0);
    EXPECT_EQ(NnueActive.layout.hidden % NNUE_HIDDEN_STEP, 0);
    EXPECT_EQ(NnueActive.featureWeights.size(), nnueFeatureBiasAt(NnueActive.layout));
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

void putU32(std::vector<uint8_t>* bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; i++) (*bytes)[at + i] = uint8_t(value >> (8 * i));
}

// A whole file of the first format (768 inputs, no buckets), 16 hidden.
std::vector<uint8_t> versionOneFile() {
    const uint32_t fields[] = {1, 768, 16, NNUE_SCRELU, 400, NNUE_QA, NNUE_QB};
    std::vector<uint8_t> bytes(4 + 4 * 7 + 2 * (768 * 16 + 16 + 32) + 4);
    std::memcpy(bytes.data(), NNUE_MAGIC, 4);
    for (int i = 0; i < 7; i++) putU32(&bytes, 4 + 4 * size_t(i), fields[i]);
    return bytes;
}

// Byte offsets of the header's fields.
constexpr size_t VERSION_AT = 4, BUCKET_INPUTS_AT = 8, KING_BUCKETS_AT = 12, MIRRORED_AT = 16, HIDDEN_AT = 20,
                 OUTPUT_BUCKETS_AT = 24, ACTIVATION_AT = 28, MAP_AT = 44;

// A file that is missing or malformed is reported and the network in use
// stays; a good one is taken, and "<internal>" returns to the built-in one.
TEST_F(NnueTest, EvalFileErrorsKeepTheNetworkInUse) {
    UciState state;
    initUciState(&state);
    const Board board = boardFrom("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    const int builtIn = nnueEvaluateBoard(&NnueActive, &board);

    const std::vector<uint8_t> good = randomNetworkBytes({4, true, 8}, 64, true, 3);
    const auto changed = [&good](size_t at, uint32_t value) {
        std::vector<uint8_t> bytes = good;
        putU32(&bytes, at, value);
        return bytes;
    };
    std::vector<uint8_t> badMagic = good, badMap = good, truncated = good, longer = good;
    badMagic[0] = 'X';
    badMap[MAP_AT + 5] = 4;  // a bucket the file does not have
    truncated.resize(good.size() - 1);
    longer.push_back(0);
    const std::vector<uint8_t> shortHeader(good.begin(), good.begin() + MAP_AT + 10);
    struct Case {
        std::string path, reason;
    };
    const Case cases[] = {
        {::testing::TempDir() + "no-such-network.tsnn", "cannot open"},
        {writeTemp("magic.tsnn", badMagic), "not a network file"},
        {writeTemp("empty.tsnn", {}), "not a network file"},
        {writeTemp("version1.tsnn", versionOneFile()),
         "network file version 1 is not supported; this engine reads version 2"},
        {writeTemp("version3.tsnn", changed(VERSION_AT, 3)), "version 3 is not supported"},
        {writeTemp("inputs.tsnn", changed(BUCKET_INPUTS_AT, 769)), "sizes"},
        {writeTemp("hidden40.tsnn", changed(HIDDEN_AT, 40)), "sizes"},  // no multiple of 16
        {writeTemp("hidden2048.tsnn", changed(HIDDEN_AT, 2 * NNUE_MAX_HIDDEN)), "sizes"},
        {writeTemp("nobuckets.tsnn", changed(KING_BUCKETS_AT, 0)), "sizes"},
        {writeTemp("buckets33.tsnn", changed(KING_BUCKETS_AT, NNUE_MAX_KING_BUCKETS + 1)), "sizes"},
        {writeTemp("mirrored2.tsnn", changed(MIRRORED_AT, 2)), "sizes"},
        {writeTemp("nooutputs.tsnn", changed(OUTPUT_BUCKETS_AT, 0)), "sizes"},
        {writeTemp("outputs9.tsnn", changed(OUTPUT_BUCKETS_AT, NNUE_MAX_OUTPUT_BUCKETS + 1)), "sizes"},
        {writeTemp("map.tsnn", badMap), "king bucket map"},
        {writeTemp("activation.tsnn", changed(ACTIVATION_AT, 2)), "parameters"},
        {writeTemp("buckets5.tsnn", changed(KING_BUCKETS_AT, 5)), "length"},  // the weights of 4
        {writeTemp("truncated.tsnn", truncated), "length"},
        {writeTemp("longer.tsnn", longer), "length"},
        {writeTemp("header.tsnn", shortHeader), "length"},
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
    EXPECT_EQ(NnueActive.layout.hidden, 64);
    EXPECT_EQ(NnueActive.layout.kingBuckets, 4);
    const int loaded = nnueEvaluateBoard(&NnueActive, &board);
    EXPECT_NE(loaded, builtIn);
    // A bad file after a good one keeps the good one.
    for (const Case& c : cases) {
        setOption(&state, "setoption name EvalFile value " + c.path);
        EXPECT_EQ(nnueEvaluateBoard(&NnueActive, &board), loaded) << c.path;
    }

    setOption(&state, "setoption name EvalFile value <internal>");
    EXPECT_EQ(nnueEvaluateBoard(&NnueActive, &board), builtIn);
    freeThreadPool(state.threads);
}

struct SearchResult {
    Move best;
    int score;
    uint64_t nodes;
};

// A fixed-depth search from the state's position, from empty tables and histories.
SearchResult searchToDepth(UciState* state, int depth) {
    resetThreadPool(state->threads);
    clearTT();
    SearchLimits limits{};
    limits.startTime = getRealTime();
    limits.depthLimit = depth;
    limits.byDepth = true;
    limits.multiPV = 1;
    Board board = state->board;
    Move best, ponder;
    testing::internal::CaptureStdout();
    getBestMove(state->threads, &board, &limits, &best, &ponder);
    testing::internal::GetCapturedStdout();
    return {best, state->threads[0].values[0], nodesSearchedThreadPool(state->threads)};
}

// A refused file changes nothing the search sees: the same move, score and
// tree as before the attempt, with the built-in network and with a loaded one.
TEST_F(NnueTest, RefusedEvalFileLeavesTheSearchAsItWas) {
    NetworkEvaluation network;
    UciState state;
    initUciState(&state);
    testing::internal::CaptureStdout();
    uciPosition("position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", &state);
    testing::internal::GetCapturedStdout();
    const std::string versionOne = writeTemp("search-version1.tsnn", versionOneFile());
    const std::string bucketed = writeTemp("search-bucketed.tsnn", randomNetworkBytes({16, true, 8}, 64, true, 5));
    for (const std::string& start : {std::string("<internal>"), bucketed}) {
        setOption(&state, "setoption name EvalFile value " + start);
        const SearchResult before = searchToDepth(&state, 5);
        const std::string out = setOption(&state, "setoption name EvalFile value " + versionOne);
        EXPECT_NE(out.find("version 1 is not supported"), std::string::npos) << out;
        const SearchResult after = searchToDepth(&state, 5);
        EXPECT_EQ(after.best, before.best) << start;
        EXPECT_EQ(after.score, before.score) << start;
        EXPECT_EQ(after.nodes, before.nodes) << start;
    }
    freeThreadPool(state.threads);
}

}  // namespace
