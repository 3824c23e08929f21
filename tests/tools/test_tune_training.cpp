/*
 * Checks the parts around the loss: training itself, the text and source files the tuner writes,
 * and the reading of its data. Written weights are parsed back by the engine's own network readers
 * and compared exactly, while written tables are read back with a small scanner defined here. The
 * data tests cover the steps from a text line to a sample: parsing, dropping repeats and dropping
 * positions that cannot be read.
 */
#include <gtest/gtest.h>

#include <memory>
#include <cstdio>

#include "eval/classical/networks.h"
#include "test_tune_fixture.h"
#include "tune/tune_train.h"
#include "tune/tune_write.h"

using namespace tune;

namespace {

// The pointers borrow from lines, which must stay alive and unchanged while they are in use.
std::vector<const char*> pointers(const std::vector<std::string>& lines) {
    std::vector<const char*> out;
    for (const std::string& line : lines) out.push_back(line.c_str());
    return out;
}

// Every S(mg, eg) of a written table file, in order.
std::vector<std::pair<int, int>> tableEntries(const std::string& source) {
    std::vector<std::pair<int, int>> entries;
    for (size_t at = source.find("S("); at != std::string::npos; at = source.find("S(", at + 2)) {
        int mg, eg;
        // A space in the format matches any run of blanks or none, so numbers padded into columns
        // are read as well.
        if (std::sscanf(source.c_str() + at, "S(%d ,%d )", &mg, &eg) == 2) entries.push_back({mg, eg});
    }
    return entries;
}

}  // namespace

TEST(TuneTraining, LossDecreasesForEveryGroup) {
    std::vector<Sample> samples = tuneFixtureSamples();
    Params params = randomNetworkParams(13);
    const Params before = params;
    for (int group : {GROUP_PSQT, GROUP_PK, GROUP_EG}) {
        TrainConfig config;
        config.mask = group;
        config.epochs = 30;
        config.batch = 6;
        config.learningRate = group == GROUP_PSQT ? 2.0 : 0.05;
        config.k = 1.0;
        config.lambda = 0.5;
        config.threads = 2;
        // fitParams gets the set through a pointer it may write to, so each group trains on its
        // own copy. The parameters are not reset: a group starts from what the one before it left.
        std::vector<Sample> set = samples;
        // Uses the same k and lambda as the config, or the two losses could not be compared.
        double start = computeLoss(params, set, 0, set.size(), 1.0, 0.5, 1, 0, nullptr);
        TrainResult result = fitParams(&params, &set, {}, config);
        EXPECT_LT(result.trainLoss, start * 0.9) << "group " << group;
        EXPECT_GT(result.bestEpoch, 0);
    }
    // Entries the design fixes keep their values: a pawn on the first rank and on d7, the king on g1.
    for (int index : {PSQT_MG + 3, PSQT_EG + 51, PSQT_MG + 5 * 64 + 6, PSQT_EG + 1 * 64 + 36})
        EXPECT_EQ(params.v[index], before.v[index]) << index;
}

TEST(TuneTraining, ZeroNetworksGetRandomWeightsOnlyOnce) {
    Params params;
    initNetworkIfZero(&params, GROUP_PK, 1);
    EXPECT_NE(params.v[PK_W], 0.0f);
    // Biases stay at zero; random weights are enough to make the hidden units differ.
    EXPECT_EQ(params.v[PK_B], 0.0f);
    EXPECT_EQ(params.v[EG_W], 0.0f);
    const float first = params.v[PK_W];
    // Another seed would give other weights, so an unchanged value shows that a network already
    // filled is left alone.
    initNetworkIfZero(&params, GROUP_PK, 2);
    EXPECT_EQ(params.v[PK_W], first);
}

TEST(TuneWrite, NetworkTextsParseBackToTheSameWeights) {
    Params params = asWritten(randomNetworkParams(17));
    // These two are set after asWritten, so the text form itself must carry them without loss for
    // the exact comparisons below.
    params.v[PK_W + 5] = 1.0e-7f;  // tiny and exponent forms survive too
    params.v[EG_OB] = -12345.678f;

    std::vector<std::string> pk = pkWeightLines(params);
    ASSERT_EQ(pk.size(), size_t(PK_WEIGHT_STRINGS));
    auto network = std::make_unique<PKNetwork>();
    // The temporary vector of pointers lives until this call returns, while the strings themselves
    // stay in pk.
    parsePKNetwork(network.get(), pointers(pk).data());
    for (int i = 0; i < PK_IN; i++)
        for (int j = 0; j < PK_HID; j++) ASSERT_EQ(network->hiddenWeights[i][j], params.v[PK_W + i * PK_HID + j]);
    for (int j = 0; j < PK_HID; j++) {
        EXPECT_EQ(network->hiddenBiases[j], params.v[PK_B + j]);
        // Output weights are stored one row per output: weight j of output k is at k * PK_HID + j,
        // after the rows of the outputs before it.
        for (int k = 0; k < PK_OUT; k++) EXPECT_EQ(network->outputWeights[k][j], params.v[PK_OW + k * PK_HID + j]);
    }
    for (int k = 0; k < PK_OUT; k++) EXPECT_EQ(network->outputBiases[k], params.v[PK_OB + k]);

    std::vector<std::string> eg = egWeightLines(params);
    ASSERT_EQ(eg.size(), size_t(EG_WEIGHT_STRINGS));
    auto endgame = std::make_unique<EndgameNetwork>();
    initEndgameNN(endgame.get(), pointers(eg).data());
    for (int i = 0; i < EG_IN; i++)
        for (int j = 0; j < EG_HID; j++) ASSERT_EQ(endgame->hiddenWeights[i][j], params.v[EG_W + i * EG_HID + j]);
    for (int j = 0; j < EG_HID; j++) {
        EXPECT_EQ(endgame->hiddenBiases[j], params.v[EG_B + j]);
        EXPECT_EQ(endgame->outputWeights[j], params.v[EG_OW + j]);
    }
    EXPECT_EQ(endgame->outputBias, params.v[EG_OB]);

    // The source files hold the same lines as C string literals.
    std::string source = pkSource(params);
    EXPECT_NE(source.find("const char* const PKWeights[PK_WEIGHT_STRINGS] = {"), std::string::npos);
    EXPECT_NE(egSource(params).find("const char* const RPvRP_Weights[EG_WEIGHT_STRINGS] = {"), std::string::npos);
}

TEST(TuneWrite, TableSourceHoldsTheRoundedEntries) {
    initEngineOnce();
    Params params = engineParams();
    params.v[PSQT_MG + 2 * 64 + 27] = 12.6f;   // bishop d4 midgame
    params.v[PSQT_EG + 4 * 64 + 63] = -30.4f;  // queen h8 endgame
    std::vector<std::pair<int, int>> entries = tableEntries(psqtSource(params));
    ASSERT_EQ(entries.size(), 6u * 64u);
    for (int i = 0; i < 384; i++) {
        // std::lround goes to the nearest integer, so 12.6 is written as 13 and -30.4 as -30, the
        // numbers spelled out below.
        EXPECT_EQ(entries[i].first, std::lround(params.v[PSQT_MG + i])) << i;
        EXPECT_EQ(entries[i].second, std::lround(params.v[PSQT_EG + i])) << i;
    }
    EXPECT_EQ(entries[2 * 64 + 27].first, 13);
    EXPECT_EQ(entries[4 * 64 + 63].second, -30);

    // Written from the engine's own data, the file reproduces the engine's tables.
    std::vector<std::pair<int, int>> same = tableEntries(psqtSource(engineParams()));
    EXPECT_EQ(same[1 * 64 + 56], std::make_pair(-167, -5));
    EXPECT_EQ(same[5 * 64 + 63], std::make_pair(-58, -133));
}

// Spaces around the bars are optional and a bare 0 counts as a result, while a missing field, a
// score that is not a number, a result of 0.7 or an empty FEN fails the line.
TEST(TuneData, PositionLines) {
    struct Case {
        const char* line;
        bool ok;
        int score;
        float result;
    };
    const Case cases[] = {
        {"8/8/8/3k4/8/8/3K4/R7 w - - 0 70 | 600 | 1.0", true, 600, 1.0f},
        {"8/8/8/3k4/8/8/3K4/R7 b - - 0 70 | -15 | 0.5", true, -15, 0.5f},
        {"8/8/8/3k4/8/8/3K4/R7 b - - 0 70|40|0", true, 40, 0.0f},
        {"8/8/8/3k4/8/8/3K4/R7 w - - 0 70 | 600", false, 0, 0},
        {"8/8/8/3k4/8/8/3K4/R7 w - - 0 70 | x | 1.0", false, 0, 0},
        {"8/8/8/3k4/8/8/3K4/R7 w - - 0 70 | 5 | 0.7", false, 0, 0},
        {" | 5 | 1.0", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        Position position;
        ASSERT_EQ(parsePositionLine(c.line, &position), c.ok) << c.line;
        if (!c.ok) continue;
        EXPECT_EQ(position.score, c.score);
        EXPECT_EQ(position.result, c.result);
        EXPECT_EQ(position.fen.find('|'), std::string::npos);
        EXPECT_NE(position.fen.back(), ' ');
    }
}

TEST(TuneData, UnreadableFensAreDropped) {
    initEngineOnce();
    std::vector<Position> positions = {{"not a fen", 0, 0.5f},
                                       {"8/8/8/3k4/8/8/3K4/R7 w - - 0 70", 600, 1.0f},
                                       {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1", 0, 0.5f}};
    // The dropped position leaves no gap, so samples[0] belongs to positions[1]. Code that pairs
    // the two lists by index has to compare their sizes first.
    std::vector<Sample> samples = makeSamples(positions, 2);
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[0].score, 600.0f);
    EXPECT_EQ(samples[1].psqtCount, 32);
}

TEST(TuneData, RepeatedPositionsAreDroppedAcrossSets) {
    // The held-out set is deduplicated first; training keeps only positions it has not seen.
    std::vector<Position> heldOut = {
        {"8/8/8/3k4/8/8/3K4/R7 w - - 0 70", 600, 1.0f},
        {"8/8/8/3k4/8/8/3K4/R7 w - - 5 80", 590, 1.0f},  // the same position, other move counters
    };
    std::vector<Position> train = {
        {"8/8/8/3k4/8/8/3K4/R7 b - - 0 70", -15, 0.5f},  // other side to move: a position of its own
        {"8/8/8/3k4/8/8/3K4/R7 w - - 1 71", 610, 1.0f},  // held out already
        {"4k3/8/8/3PK3/8/8/8/7r w - - 0 60", 150, 1.0f},
        {"4k3/8/8/3PK3/8/8/8/7r w - - 0 61", 140, 0.5f},
    };
    // One set is passed through both calls, and their order decides which copy survives: the
    // held-out list goes first, so a shared position is taken out of training.
    std::unordered_set<std::string> seen;
    EXPECT_EQ(dropRepeatedPositions(&heldOut, &seen), 1u);
    // Gone are the position already held out and the second rook ending, whose position differs
    // from the first just in its move number, 61 against 60.
    EXPECT_EQ(dropRepeatedPositions(&train, &seen), 2u);
    ASSERT_EQ(heldOut.size(), 1u);
    // The first copy stays with its score of 600; the repeat and its 590 are dropped.
    EXPECT_EQ(heldOut[0].score, 600);
    ASSERT_EQ(train.size(), 2u);
    EXPECT_EQ(train[0].fen, "8/8/8/3k4/8/8/3K4/R7 b - - 0 70");
    EXPECT_EQ(train[1].fen, "4k3/8/8/3PK3/8/8/8/7r w - - 0 60");
    EXPECT_EQ(train[1].score, 150);
}
