// The pawn-king and rook-endgame networks: weight text parsing, forward
// passes computed by hand on small synthetic weights, and the shared
// accumulator cache of the endgame network.
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <map>
#include <thread>

#include "eval/classical/networks.h"
#include "eval_fixture.h"

namespace {

// A weight line of `count` inputs, all zero except the given ones, then the bias.
std::string sparseLine(int count, const std::map<int, double>& weights, double bias) {
    std::vector<double> values(count + 1, 0.0);
    for (auto [i, w] : weights) values[i] = w;
    values[count] = bias;
    return weightLine(count, values);
}

std::vector<std::string> zeroLines(int lines, int count) {
    return std::vector<std::string>(lines, sparseLine(count, {}, 0.0));
}

// Inputs of the boards used below.
constexpr int PK_WHITE_KING_E1 = 48 + 4, PK_BLACK_KING_E8 = 160 + 60;
constexpr int PK_WHITE_PAWN_E2 = 12 - 8, PK_BLACK_PAWN_D7 = 112 + 51 - 8;
constexpr int EG_WHITE_PAWN_E2 = 12 - 8, EG_BLACK_PAWN_D7 = 40 + 51;
constexpr int EG_WHITE_KING_E1 = 96 + 4, EG_BLACK_KING_E8 = 160 + 60;
constexpr int EG_WHITE_ROOK_A1 = 224 + 0, EG_WHITE_ROOK_B1 = 224 + 1, EG_BLACK_ROOK_H8 = 288 + 63;

std::vector<std::string> pkSample() {
    std::vector<std::string> lines = zeroLines(PK_HIDDEN, PK_INPUTS);
    lines[0] = sparseLine(
        PK_INPUTS,
        {{PK_WHITE_KING_E1, 1.0}, {PK_BLACK_KING_E8, 2.0}, {PK_WHITE_PAWN_E2, -0.25}, {PK_BLACK_PAWN_D7, 0.125}}, 0.5);
    lines[1] = sparseLine(PK_INPUTS, {{PK_WHITE_KING_E1, 0.5}}, -1.0);  // -0.5: inactive
    lines.push_back(sparseLine(PK_HIDDEN, {{0, 2.0}, {1, 100.0}}, 0.3));
    lines.push_back(sparseLine(PK_HIDDEN, {{0, -0.3}, {1, 100.0}}, -1.0));
    return lines;
}

std::vector<std::string> egSample() {
    std::vector<std::string> lines = zeroLines(EG_HIDDEN, EG_INPUTS);
    lines[0] = sparseLine(EG_INPUTS,
                          {{EG_WHITE_PAWN_E2, 0.5},
                           {EG_WHITE_KING_E1, 0.25},
                           {EG_BLACK_KING_E8, -0.5},
                           {EG_WHITE_ROOK_A1, 2.0},
                           {EG_WHITE_ROOK_B1, 3.0},
                           {EG_BLACK_PAWN_D7, 0.25},
                           {EG_BLACK_ROOK_H8, -1.0}},
                          1.0);
    lines[1] = sparseLine(EG_INPUTS, {{EG_WHITE_ROOK_A1, 1.0}}, -3.0);  // -2: inactive
    lines.push_back(sparseLine(EG_HIDDEN, {{0, -4.0}, {1, 50.0}}, -0.5));
    return lines;
}

}  // namespace

TEST(EvalNetworks, PKParserStoresWeightsRowByInput) {
    initEngineOnce();
    std::vector<std::string> lines = zeroLines(PK_HIDDEN, PK_INPUTS);
    lines[3] = sparseLine(PK_INPUTS, {{0, 1.5}, {223, -2.25}}, 0.75);
    lines.push_back(sparseLine(PK_HIDDEN, {{31, 4.0}}, -1.5));
    lines.push_back(sparseLine(PK_HIDDEN, {{0, 0.5}}, 2.5));
    std::vector<const char*> texts;
    for (auto& l : lines) texts.push_back(l.c_str());

    auto network = std::make_unique<PKNetwork>();
    parsePKNetwork(network.get(), texts.data());
    EXPECT_EQ(network->hiddenWeights[0][3], 1.5f);
    EXPECT_EQ(network->hiddenWeights[223][3], -2.25f);
    EXPECT_EQ(network->hiddenWeights[0][2], 0.0f);
    EXPECT_EQ(network->hiddenBiases[3], 0.75f);
    EXPECT_EQ(network->outputWeights[0][31], 4.0f);
    EXPECT_EQ(network->outputWeights[1][0], 0.5f);
    EXPECT_EQ(network->outputBiases[0], -1.5f);
    EXPECT_EQ(network->outputBiases[1], 2.5f);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(network->hiddenWeights[1]) % 16, 0u);
}

TEST(EvalNetworks, ShortLinesLeaveTheMissingWeightsZero) {
    float out[4] = {9, 9, 9, 9};
    readWeightLine("3 1.5 -2", out, 4);
    EXPECT_EQ(out[0], 1.5f);
    EXPECT_EQ(out[1], -2.0f);
    EXPECT_EQ(out[2], 0.0f);
    EXPECT_EQ(out[3], 0.0f);
}

TEST(EvalNetworks, PKForwardPassByHand) {
    SyntheticNetworks networks(pkSample(), {});
    // Neuron 0: 0.5 + 1 + 2 - 0.25 = 3.25; neuron 1: -0.5 (off).
    // Out: 0.3 + 2 * 3.25 = 6.8 -> 6; -1 - 0.3 * 3.25 = -1.975 -> -1.
    Board pawnWhite = boardFrom("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    EXPECT_EQ(halves(computePKNetwork(&pawnWhite)), halves(S(6, -1)));
    // A black d7 pawn adds 0.125: 3.375 -> 7.05 -> 7 and -2.0125 -> -2 (toward zero).
    Board bothPawns = boardFrom("4k3/3p4/8/8/8/8/4P3/4K3 b - - 0 1");
    EXPECT_EQ(halves(computePKNetwork(&bothPawns)), halves(S(7, -2)));
    // Only pawns and kings matter: other pieces, side to move and castling do not.
    Board withPieces = boardFrom("r3k3/3p4/8/8/8/8/4P3/4KB1R w K - 0 1");
    EXPECT_EQ(computePKNetwork(&withPieces), computePKNetwork(&bothPawns));
}

// The built-in weights are tuned data: they must give corrections of a
// sensible size, the rook-endgame one in the endgame half only.
TEST(EvalNetworks, BuiltInWeightsGiveModerateCorrections) {
    initEngineOnce();
    // With no piece left the phase gives the middlegame half no weight, so
    // there only the endgame half is a correction the evaluation applies.
    struct Case {
        const char* fen;
        bool midgameCounts;
    } cases[] = {{StartPosition, true},
                 {"4k3/3p4/8/8/8/8/4P3/R3K3 w - - 0 1", true},
                 {"8/8/8/8/8/8/8/K6k w - - 0 1", false}};
    for (auto [fen, midgameCounts] : cases) {
        Board board = boardFrom(fen);
        PackedScore pk = computePKNetwork(&board), eg = evaluateEndgames(&board);
        if (midgameCounts) {
            EXPECT_LE(std::abs(midgameOf(pk)), 300) << fen;
        }
        EXPECT_LE(std::abs(endgameOf(pk)), 300) << fen;
        EXPECT_EQ(midgameOf(eg), 0) << fen;
        EXPECT_LE(std::abs(endgameOf(eg)), 300) << fen;
    }
}

TEST(EvalNetworks, EndgameForwardPassByHand) {
    SyntheticNetworks networks({}, egSample());
    struct Case {
        const char* fen;
        int endgame;
    } cases[] = {
        // Neuron 0: 1 + 0.5 + 0.25 - 0.5 + 2 = 3.25; out -0.5 - 13 = -13.5 -> -13.
        {"4k3/8/8/8/8/8/4P3/R3K3 w - - 0 1", -13},
        // The same pawns and kings, rook on b1: 4.25 -> -17.5 -> -17.
        {"4k3/8/8/8/8/8/4P3/1R2K3 w - - 0 1", -17},
        // Black d7 pawn and h8 rook: 3.25 + 0.25 - 1 = 2.5 -> -10.5 -> -10.
        {"4k2r/3p4/8/8/8/8/4P3/R3K3 w - - 0 1", -10},
        // Kings and a rook only: 1 + 0.25 - 0.5 + 2 = 2.75 -> -11.5 -> -11.
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", -11},
    };
    // Twice: the second round reads the accumulators from the cache.
    for (int round = 0; round < 2; round++)
        for (const Case& c : cases) {
            Board board = boardFrom(c.fen);
            ASSERT_TRUE(endgameNetworkApplies(&board)) << c.fen;
            EXPECT_EQ(halves(evaluateEndgames(&board)), halves(S(0, c.endgame))) << c.fen << " round " << round;
        }
}

TEST(EvalNetworks, EndgameNetworkAppliesOnlyToRookEndgames) {
    initEngineOnce();
    struct Case {
        const char* fen;
        bool applies;
    } cases[] = {
        {"4k3/8/8/8/8/8/4P3/R3K3 w - - 0 1", true},    {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", true},
        {"r3k3/8/8/8/8/8/8/R3K2R w - - 0 1", true},    {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", false},
        {"4k1n1/8/8/8/8/8/4P3/R3K3 w - - 0 1", false}, {"4k3/8/8/8/8/8/4P3/R2QK3 w - - 0 1", false},
        {"4kb2/8/8/8/8/8/4P3/R3K3 w - - 0 1", false},
    };
    for (const Case& c : cases) {
        Board board = boardFrom(c.fen);
        EXPECT_EQ(endgameNetworkApplies(&board), c.applies) << c.fen;
    }
}

TEST(EvalNetworks, RookSquaresShareOneCacheEntry) {
    SyntheticNetworks networks({}, egSample());
    Board rookA1 = boardFrom("4k3/8/8/8/8/8/4P3/R3K3 w - - 0 1");
    Board rookB1 = boardFrom("4k3/8/8/8/8/8/4P3/1R2K3 w - - 0 1");
    ASSERT_EQ(rookA1.pawnKingHash, rookB1.pawnKingHash);
    EXPECT_EQ(endgameOf(evaluateEndgames(&rookA1)), -13);

    // Change the pawn weight without clearing the cache: the b1 position still
    // gets the pawn and king sums stored by the a1 position.
    EGNetworks.hiddenWeights[EG_WHITE_PAWN_E2][0] = 10.0f;
    EXPECT_EQ(endgameOf(evaluateEndgames(&rookB1)), -17);
    clearEndgameNNCache();
    EXPECT_EQ(endgameOf(evaluateEndgames(&rookB1)), -55);  // 4.25 + 9.5 = 13.75 -> -55.5
}

TEST(EvalNetworks, TornCacheEntryIsAMiss) {
    SyntheticNetworks networks({}, egSample());
    Board board = boardFrom("4k3/8/8/8/8/8/4P3/R3K3 w - - 0 1");
    EXPECT_EQ(endgameOf(evaluateEndgames(&board)), -13);

    // As if another thread had written its sums over this entry but not yet its key.
    NNCacheEntry& entry = NNCaches[board.pawnKingHash & (NN_CACHE_SIZE - 1)];
    entry.accumulator[0].store(std::bit_cast<uint32_t>(100.0f));
    EXPECT_EQ(endgameOf(evaluateEndgames(&board)), -13);

    // And a fresh cache never hits, whatever the key.
    clearEndgameNNCache();
    for (uint64_t s = 0; s < 4; s++) {
        float neurons[EG_HIDDEN];
        Board probe = board;
        probe.pawnKingHash = s;  // slot s with the low bits a cleared entry is probed with
        computeEndgameNeurons(&probe, neurons);
        EXPECT_EQ(neurons[0], 1.0f + 0.5f + 0.25f - 0.5f + 2.0f);
    }
}

namespace {

// A FEN with the given pieces, White to move.
std::string fenWith(const std::map<int, char>& pieces) {
    std::string fen;
    for (int rank = 7; rank >= 0; rank--) {
        int empty = 0;
        for (int file = 0; file < 8; file++) {
            auto it = pieces.find(8 * rank + file);
            if (it == pieces.end()) {
                empty++;
                continue;
            }
            if (empty) fen += char('0' + empty);
            empty = 0;
            fen += it->second;
        }
        if (empty) fen += char('0' + empty);
        if (rank) fen += '/';
    }
    return fen + " w - - 0 1";
}

}  // namespace

TEST(EvalNetworks, ConcurrentProbesReturnTheirOwnAccumulators) {
    SyntheticNetworks networks({}, egSample());
    // Rook endgames with one pawn each; keep those whose pawn-king hashes
    // share a cache slot with another, so that the threads overwrite each
    // other's entries all the time.
    std::map<uint64_t, std::vector<Board>> bySlot;
    for (int white = 8; white < 56; white++)
        for (int black = 8; black < 56; black++) {
            if (white == black || white == 51 || white == 53) continue;  // d7, f7 would check e8
            Board board = boardFrom(fenWith({{4, 'K'}, {60, 'k'}, {0, 'R'}, {63, 'r'}, {white, 'P'}, {black, 'p'}}));
            bySlot[board.pawnKingHash & (NN_CACHE_SIZE - 1)].push_back(board);
        }
    std::vector<Board> boards;
    for (auto& [slot, group] : bySlot)
        if (group.size() > 1) boards.insert(boards.end(), group.begin(), group.end());
    ASSERT_GE(boards.size(), 10u);

    std::vector<PackedScore> expected;
    for (const Board& b : boards) {
        clearEndgameNNCache();
        expected.push_back(evaluateEndgames(&b));
    }

    auto worker = [&](size_t seed, bool* ok) {
        *ok = true;
        for (size_t i = 0; i < 20000; i++) {
            size_t k = (i * 7 + seed * 13) % boards.size();
            if (evaluateEndgames(&boards[k]) != expected[k]) *ok = false;
        }
    };
    bool ok[4];
    std::vector<std::thread> threads;
    for (size_t t = 0; t < 4; t++) threads.emplace_back(worker, t, &ok[t]);
    for (auto& t : threads) t.join();
    for (bool b : ok) EXPECT_TRUE(b);
}

TEST(EvalNetworks, UncachedEvaluationLeavesTheSharedCacheAlone) {
    SyntheticNetworks networks({}, egSample());
    Board board = boardFrom("4k3/8/8/8/8/8/4P3/R3K3 w - - 0 1");
    const NNCacheEntry& entry = NNCaches[board.pawnKingHash & (NN_CACHE_SIZE - 1)];
    uint64_t keyBefore = entry.key.load();
    EXPECT_EQ(endgameOf(evaluateEndgames(&board, false)), -13);
    EXPECT_EQ(entry.key.load(), keyBefore);
    EXPECT_EQ(endgameOf(evaluateEndgames(&board)), -13);
    EXPECT_NE(entry.key.load(), keyBefore);
}
