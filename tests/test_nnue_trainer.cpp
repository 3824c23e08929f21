// The network trainer's model: reading positions, the gradient against
// finite differences, the plain and AVX2 loops agreeing bit for bit, the loss
// falling on a small fixture, and the quantised file evaluating as the float
// model does in the engine.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "nnue/network.h"
#include "nnue/trainer.h"
#include "test_support.h"

namespace {

const char* const FixtureLines[] = {
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1 | 35 | 0.5",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4 | 28 | 1.0",
    "8/5k2/8/8/8/8/3QK3/8 w - - 0 1 | 1500 | 1.0",
    "8/5k2/8/8/8/8/3qK3/8 w - - 0 1 | -1480 | 0.0",
    "4k3/8/8/8/8/8/4P3/4K3 b - - 0 1 | 110 | 0.5",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1 | -20 | 0.0",
    "2r3k1/5ppp/8/8/8/8/5PPP/3R2K1 b - - 0 1 | 0 | 0.5",
    "6k1/5ppp/8/8/8/8/2q2PPP/6K1 w - - 0 1 | -900 | 0.0",
};

std::vector<TrainPosition> fixture() {
    std::vector<TrainPosition> positions;
    for (const char* line : FixtureLines) {
        TrainPosition p;
        EXPECT_TRUE(parseTrainLine(line, &p)) << line;
        positions.push_back(p);
    }
    return positions;
}

TEST(NnueTrainer, ReadsPositionsFromTheSideToMovesView) {
    TrainPosition p;
    ASSERT_TRUE(parseTrainLine(FixtureLines[0], &p));
    EXPECT_EQ(p.count, 32);
    EXPECT_EQ(p.sideToMove, 1);
    EXPECT_EQ(p.score, -35);
    EXPECT_FLOAT_EQ(p.result, 0.5f);
    ASSERT_TRUE(parseTrainLine(FixtureLines[4], &p));
    EXPECT_EQ(p.count, 3);
    EXPECT_EQ(p.score, -110);
    const char* const bad[] = {"", "no bars here", "8/8/8/8/8/8/8/8 w - - | 1",
                               "rnbqkbnr/ppppxppp/8/8/8/8/8/8 w | 0 | 1"};
    for (const char* line : bad) EXPECT_FALSE(parseTrainLine(line, &p)) << line;
}

// Sizes of one block of the hidden layer, and of two blocks and a part (the
// trainer goes through it 64 values at a time).
const int HiddenSizes[] = {16, 144};

// The loops this machine runs: the plain ones, and AVX2 where it runs.
std::vector<const VectorOps*> everyVectorOps() {
    std::vector<const VectorOps*> ops = {&plainVectorOps()};
    if (avx2VectorOps()) ops.push_back(avx2VectorOps());
    return ops;
}

TEST(NnueTrainer, GradientMatchesFiniteDifferences) {
    const std::vector<TrainPosition> positions = fixture();
    for (const VectorOps* ops : everyVectorOps())
    for (int hidden : HiddenSizes)
    for (bool squared : {false, true}) {
        SCOPED_TRACE(std::string(ops->name) + " hidden " + std::to_string(hidden) + (squared ? " screlu" : " crelu"));
        Model model = makeModel(hidden, squared, 3);
        std::vector<float> gradient(model.weights.size(), 0.0f);
        lossAndGradient(model, positions.data(), positions.size(), 0.6, gradient.data(), *ops);
        // Every output weight and bias, and the feature weights of one input
        // of each position in both views (the rows the sparse gradient touches).
        std::vector<size_t> checked;
        for (size_t i = model.featureBias(); i < model.weights.size(); i++) checked.push_back(i);
        for (const TrainPosition& p : positions)
            for (int view = 0; view < 2; view++)
                for (int j = 0; j < hidden; j += 7)
                    checked.push_back(size_t(viewedFeature(p.features[p.count - 1], view)) * hidden + j);
        // A row no position has (a white pawn on the first rank) has no gradient.
        for (int j = 0; j < hidden; j++) EXPECT_EQ(gradient[size_t(nnueFeature(WHITE, makePiece(PAWN, WHITE), 3)) * hidden + j], 0.0f);
        const double base = lossAndGradient(model, positions.data(), positions.size(), 0.6, nullptr, *ops);
        int compared = 0, kinks = 0;
        for (size_t i : checked) {
            const float saved = model.weights[i], eps = 1e-3f;
            model.weights[i] = saved + eps;
            const double up = lossAndGradient(model, positions.data(), positions.size(), 0.6, nullptr, *ops);
            model.weights[i] = saved - eps;
            const double down = lossAndGradient(model, positions.data(), positions.size(), 0.6, nullptr, *ops);
            model.weights[i] = saved;
            // A step that moves a hidden value across a clipping edge (0 or 1)
            // has no derivative to compare: its two one-sided slopes differ.
            const double forward = (up - base) / eps, backward = (base - down) / eps;
            if (std::abs(forward - backward) > 1e-4 + 0.05 * std::abs(forward + backward)) {
                kinks++;
                continue;
            }
            const double numeric = (up - down) / (2.0 * eps);
            EXPECT_NEAR(gradient[i], numeric, 1e-4 + 0.02 * std::abs(numeric)) << "parameter " << i;
            compared += std::abs(numeric) > 1e-5;
        }
        EXPECT_GT(compared, 20) << "too few parameters with a gradient to compare";
        EXPECT_LT(kinks, int(checked.size()) / 10);
    }
}

// The batch goes through in chunks of positions and blocks of the hidden
// layer; the result must be each position's gradient added in order, the
// same bits from the plain loops and the AVX2 ones.
TEST(NnueTrainer, BatchGradientIsThePositionsAddedInOrderWhateverTheLoops) {
    const std::vector<TrainPosition> few = fixture();
    std::vector<TrainPosition> positions;
    for (int i = 0; i < 1100; i++) positions.push_back(few[size_t(i * 5 % 8)]);  // more than one chunk
    for (int hidden : HiddenSizes) {
        const Model model = makeModel(hidden, true, 5);
        std::vector<float> batch(model.weights.size(), 0.0f), oneByOne(model.weights.size(), 0.0f);
        const double loss =
            addLossAndGradient(model, positions.data(), positions.size(), 0.7, positions.size(), batch.data());
        double sum = 0.0;
        for (const TrainPosition& p : positions)
            sum += addLossAndGradient(model, &p, 1, 0.7, positions.size(), oneByOne.data());
        EXPECT_EQ(loss, sum) << "hidden " << hidden;
        EXPECT_EQ(batch, oneByOne) << "hidden " << hidden;
        if (!avx2VectorOps()) continue;
        std::vector<float> plain(model.weights.size(), 0.0f), avx2(model.weights.size(), 0.0f);
        const double plainLoss = addLossAndGradient(model, positions.data(), positions.size(), 0.7, positions.size(),
                                                    plain.data(), plainVectorOps());
        const double avx2Loss = addLossAndGradient(model, positions.data(), positions.size(), 0.7, positions.size(),
                                                   avx2.data(), *avx2VectorOps());
        EXPECT_EQ(plainLoss, avx2Loss) << "hidden " << hidden;
        EXPECT_EQ(plain, avx2) << "hidden " << hidden;
    }
}

TEST(NnueTrainer, LossFallsOnASmallFixture) {
    const std::vector<TrainPosition> positions = fixture();
    Model model = makeModel(32, true, 9);
    const double initial = lossAndGradient(model, positions.data(), positions.size(), 0.5, nullptr);
    std::vector<float> gradient(model.weights.size());
    double loss = initial;
    for (int step = 0; step < 300; step++) {
        std::fill(gradient.begin(), gradient.end(), 0.0f);
        loss = lossAndGradient(model, positions.data(), positions.size(), 0.5, gradient.data());
        for (size_t i = 0; i < model.weights.size(); i++) model.weights[i] -= 2.0f * gradient[i];
        clampModel(&model);
    }
    EXPECT_LT(loss, initial * 0.3) << "initial " << initial;
}

// The quantised file read by the engine gives the value in centipawns of the
// float model with the same (rounded) weights, up to the last division: the
// trainer and the engine agree on the inputs, the perspectives and the scales.
TEST(NnueTrainer, QuantisedNetworkEvaluatesAsTheModel) {
    initEngineOnce();
    static NnueNetwork net;
    for (bool squared : {false, true}) {
        Model model = makeModel(80, squared, 21);
        const std::vector<uint8_t> bytes = quantise(model);
        ASSERT_EQ(nnueParse(&net, bytes.data(), bytes.size()), nullptr);
        for (size_t i = 0; i < model.featureBias(); i++) model.weights[i] = net.featureWeights[i] / float(NNUE_QA);
        for (int j = 0; j < 80; j++) model.weights[model.featureBias() + j] = net.featureBias[j] / float(NNUE_QA);
        for (int j = 0; j < 160; j++) model.weights[model.outputWeights() + j] = net.outputWeights[j] / float(NNUE_QB);
        model.weights[model.outputBias()] = float(net.outputBias / double(NNUE_QA * NNUE_QB));
        for (const char* line : FixtureLines) {
            TrainPosition p;
            ASSERT_TRUE(parseTrainLine(line, &p));
            const std::string text = line;
            const Board board = boardFrom(text.substr(0, text.find('|')));
            const double expected = modelOutput(model, p) * NNUE_OUTPUT_SCALE;
            EXPECT_NEAR(nnueEvaluateBoard(&net, &board), expected, 1.5) << line;
        }
    }
}

}  // namespace
