/*
 * Holds the tuner's model against the engine it imitates, then against its own calculus. The first
 * tests compare evaluation, tables and both networks with the engine's code on shared fixture
 * positions; random weights cross over as text lines, the form the engine parses. Later tests
 * check the loss: its gradient against finite differences, its mask and its thread count. The last
 * two fit scaling constants to synthetic results whose answer is known. The rook ending test swaps
 * a global engine network and must put it back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "eval/classical/networks.h"
#include "eval/evaluate.h"
#include "test_tune_fixture.h"
#include "tune/tune_train.h"
#include "tune/tune_write.h"

using namespace tune;

TEST(TuneModel, EngineDataReproducesTheEngineEvaluation) {
    std::vector<Sample> samples = tuneFixtureSamples();
    ASSERT_EQ(samples.size(), tuneFixturePositions().size());
    const Params params = engineParams();
    for (size_t i = 0; i < samples.size(); i++) {
        Board board = boardFrom(tuneFixturePositions()[i].fen);
        EvalTrace trace;
        evaluateBoardUncached(&board, 0, &trace);
        // The trace's White view leaves the tempo out while the model includes it, so it is added
        // with White's sign: plus when White is to move, minus when Black is.
        int whiteView = trace.whiteView + (board.turn == WHITE ? Tempo : -Tempo);
        // Only the integer truncations of the blend separate the two.
        EXPECT_NEAR(modelEval(params, samples[i]), whiteView, 1.5) << tuneFixturePositions()[i].fen;
    }
}

TEST(TuneModel, EngineDataIsTheTablesInTheSources) {
    // The tables linked into the tools must be the ones the engine is built
    // from: src/eval/classical/fitted/psqt_tables.cpp, entry by entry.
    std::ifstream in(std::string(TESSARYN_SOURCE_DIR) + "/src/eval/classical/fitted/psqt_tables.cpp");
    ASSERT_TRUE(in.good());
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int> entries;
    for (size_t at = text.find("S("); at != std::string::npos; at = text.find("S(", at + 2)) {
        int mg = 0, eg = 0;
        // Both numbers must parse, so an S( that is not followed by two integers, such as a
        // macro's parameters, is passed over.
        if (std::sscanf(text.c_str() + at, "S(%d,%d)", &mg, &eg) == 2) entries.push_back(mg), entries.push_back(eg);
    }
    ASSERT_EQ(entries.size(), 6u * 64 * 2);
    const Params params = engineParams();
    for (int type = 0; type < 6; type++)
        for (int sq = 0; sq < 64; sq++) {
            // Entries lie as midgame and endgame pairs, hence the factor of two: type 1 on square
            // 27 is at 182 and 183.
            int i = (type * 64 + sq) * 2;
            ASSERT_EQ(params.v[PSQT_MG + type * 64 + sq], entries[i]) << type << " " << sq;
            ASSERT_EQ(params.v[PSQT_EG + type * 64 + sq], entries[i + 1]) << type << " " << sq;
        }
}

TEST(TuneModel, FeaturesFollowTheBoard) {
    Board board = boardFrom("4k3/8/8/3PK3/8/8/8/7r w - - 0 60");
    Sample s = makeSample(board, 150, 1.0f);
    EXPECT_EQ(s.psqtCount, 4);
    EXPECT_EQ(s.pkCount, 3);                            // two kings and the pawn
    EXPECT_EQ(s.egCount, 4);                            // the rook ending adds the rook
    EXPECT_FLOAT_EQ(s.mgWeight, (256 - 235) / 256.0f);  // phase 22: p = (22 * 256 + 12) / 24 = 235
    EXPECT_FLOAT_EQ(s.tempo, 20.0f);

    // One extra knight makes this more than a rook ending, so it gets no features for that
    // network.
    Board withKnight = boardFrom("4k3/8/8/3PK3/8/8/8/6nr w - - 0 60");
    EXPECT_EQ(makeSample(withKnight, 0, 0.5f).egCount, 0);
}

TEST(TuneModel, PawnKingFeaturesMatchTheEngineNetwork) {
    Params params = randomNetworkParams(7);
    std::vector<std::string> lines = pkWeightLines(params);
    std::vector<const char*> texts;
    for (const std::string& line : lines) texts.push_back(line.c_str());
    auto network = std::make_unique<PKNetwork>();
    parsePKNetwork(network.get(), texts.data());

    // Only the pawn-king network differs from the engine data: the model's
    // difference is the network output, which the engine truncates.
    const Params written = asWritten(params);
    Params withoutNetwork = written;
    // Clearing from PK_W to the end removes both networks; the next loop brings back the range up
    // to EG_W, which is the pawn-king part.
    for (int i = PK_W; i < PARAM_COUNT; i++) withoutNetwork.v[i] = 0;
    Params withNetwork = withoutNetwork;
    for (int i = PK_W; i < EG_W; i++) withNetwork.v[i] = written.v[i];

    for (const Position& position : tuneFixturePositions()) {
        Board board = boardFrom(position.fen);
        Sample s = makeSample(board, 0, 0.5f);
        // Subtracting the two evaluations cancels tables and tempo, leaving the network's share to
        // compare with the engine's packed pair blended by the sample's own weights.
        double difference = modelEval(withNetwork, s) - modelEval(withoutNetwork, s);
        PackedScore engine = computePKNetworkWith(network.get(), &board);
        EXPECT_NEAR(difference, s.mgWeight * midgameOf(engine) + s.egWeight * endgameOf(engine), 1.0) << position.fen;
    }
}

TEST(TuneModel, RookEndingFeaturesMatchTheEngineNetwork) {
    Params params = asWritten(randomNetworkParams(11));
    std::vector<std::string> lines = egWeightLines(params);
    std::vector<const char*> texts;
    for (const std::string& line : lines) texts.push_back(line.c_str());

    // evaluateEndgames reads the global network and a cache of its results. The cache is cleared
    // after the swap and again after the restore, or scores from one set of weights could be
    // served for the other. The checks in the loop are EXPECT, not ASSERT, since an early return
    // would leave random weights in place for later tests.
    const EndgameNetwork saved = EGNetworks;
    initEndgameNN(&EGNetworks, texts.data());
    clearEndgameNNCache();
    Params withoutNetwork = params;
    for (int i = EG_W; i < PARAM_COUNT; i++) withoutNetwork.v[i] = 0;
    int rookEndings = 0;
    for (const Position& position : tuneFixturePositions()) {
        Board board = boardFrom(position.fen);
        Sample s = makeSample(board, 0, 0.5f);
        if (!isRookEnding(s)) continue;
        rookEndings++;
        double difference = modelEval(params, s) - modelEval(withoutNetwork, s);
        EXPECT_NEAR(difference, s.egWeight * endgameOf(evaluateEndgames(&board)), 1.0) << position.fen;
    }
    EGNetworks = saved;
    clearEndgameNNCache();
    // Guards against a loop that skipped everything and so compared nothing.
    EXPECT_EQ(rookEndings, 6);
}

// Central differences of the loss against the analytic gradient, for
// parameters that the fixture actually uses in every group.
TEST(TuneModel, GradientsMatchFiniteDifferences) {
    std::vector<Sample> samples = tuneFixtureSamples();
    Params params = randomNetworkParams(3);
    const double k = 1.1, lambda = 0.4;
    std::vector<double> grad;
    computeLoss(params, samples, 0, samples.size(), k, lambda, 2, GROUP_PSQT | GROUP_PK | GROUP_EG, &grad);

    std::vector<int> checked;
    for (int group : {PSQT_MG, PSQT_EG, PK_W, PK_B, PK_OW, PK_OB, EG_W, EG_B, EG_OW, EG_OB}) {
        int end = group == EG_OB ? PARAM_COUNT : group + 1;
        // Walks end forward to the start of the next group, so that the search below, for up to
        // six parameters with a real gradient, stays inside one group.
        while (end < PARAM_COUNT && end != PSQT_EG && end != PK_W && end != PK_B && end != PK_OW && end != PK_OB &&
               end != EG_W && end != EG_B && end != EG_OW && end != EG_OB)
            end++;
        int taken = 0;
        for (int i = group; i < end && taken < 6; i++)
            if (std::abs(grad[i]) > 1e-9) checked.push_back(i), taken++;
        EXPECT_GT(taken, 0) << "no parameter with a gradient at offset " << group;
    }
    for (int i : checked) {
        const float original = params.v[i];
        // The step grows with the parameter so that it is not lost in float rounding: 0.5 is moved
        // by 0.01, 133 by 0.133.
        const float h = std::max(1e-2f, std::abs(original) * 1e-3f);
        params.v[i] = original + h;
        double up = computeLoss(params, samples, 0, samples.size(), k, lambda, 1, 0, nullptr);
        // A float cannot hold each sum exactly, so the step that was really taken is measured and
        // used in the quotient.
        double stepUp = double(params.v[i]) - original;
        params.v[i] = original - h;
        double down = computeLoss(params, samples, 0, samples.size(), k, lambda, 1, 0, nullptr);
        double stepDown = original - double(params.v[i]);
        params.v[i] = original;
        double numeric = (up - down) / (stepUp + stepDown);
        EXPECT_NEAR(grad[i], numeric, 1e-3 * std::abs(numeric) + 1e-10) << "parameter " << i;
    }
}

TEST(TuneModel, GradientIsZeroOutsideTheMask) {
    std::vector<Sample> samples = tuneFixtureSamples();
    std::vector<double> grad;
    computeLoss(randomNetworkParams(5), samples, 0, samples.size(), 1.0, 0.5, 2, GROUP_PK, &grad);
    for (int i = 0; i < PARAM_COUNT; i++)
        if (i < PK_W || i >= EG_W) {
            // Exact zero, not a tolerance: with just the pawn-king group selected, nothing may be
            // added for the tables or the rook ending network.
            ASSERT_EQ(grad[i], 0.0) << i;
        }
}

TEST(TuneModel, ThreadCountDoesNotChangeTheLoss) {
    std::vector<Sample> samples = tuneFixtureSamples();
    Params params = randomNetworkParams(9);
    std::vector<double> one, four;
    double a = computeLoss(params, samples, 0, samples.size(), 1.0, 0.5, 1, GROUP_PSQT | GROUP_PK, &one);
    double b = computeLoss(params, samples, 0, samples.size(), 1.0, 0.5, 4, GROUP_PSQT | GROUP_PK, &four);
    // Splitting the sum over threads can change the order of additions, so a tiny tolerance
    // replaces equality.
    EXPECT_NEAR(a, b, 1e-12);
    for (int i = 0; i < PARAM_COUNT; i++) ASSERT_NEAR(one[i], four[i], 1e-12) << i;
}

namespace {

// Results drawn from sigmoid(k * value / 400), value uniform in [-400, 400],
// stored as the evaluation (fixedMg) and as the search score scaled by 1 / scoreFactor.
std::vector<Sample> samplesFollowing(double k, double scoreFactor) {
    std::vector<Sample> samples;
    std::mt19937_64 rng(1);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    for (int i = 0; i < 20000; i++) {
        Sample s{};
        s.fixedMg = float(uniform(rng) * 800 - 400);
        s.mgWeight = 1.0f;
        s.score = float(s.fixedMg / scoreFactor);
        // A win is drawn with the probability the sigmoid gives the value, so the k that generated
        // the results is the one a fit should recover. There are no draws.
        s.result = uniform(rng) < sigmoid(k, s.fixedMg) ? 1.0f : 0.0f;
        samples.push_back(s);
    }
    return samples;
}

}  // namespace

TEST(TuneModel, ScalingConstantFitsTheResults) {
    EXPECT_NEAR(fitScalingConstant(Params{}, samplesFollowing(1.3, 1.0), 2), 1.3, 0.1);
}

TEST(TuneModel, ScoreScalePutsScoresOnTheEvaluationScale) {
    // Scores half or twice the size of the evaluation they agree with.
    for (double factor : {0.5, 1.0, 2.0}) {
        // With factor 0.5 an evaluation of 200 is stored as a score of 400, and the fitted scale
        // must be near 0.5 to bring it back.
        std::vector<Sample> samples = samplesFollowing(1.3, factor);
        double k = fitScalingConstant(Params{}, samples, 2);
        EXPECT_NEAR(fitScoreScale(samples, k), factor, 0.1 * factor) << factor;
    }
}
