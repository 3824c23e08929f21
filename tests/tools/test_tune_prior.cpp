/*
 * Tests how a prior holds back the fit of table entries when the data behind them is thin. Most
 * tests build their own training set, in which one knight entry is seen two thousand times and one
 * king entry twice, so the right answer for each is plain beforehand. On it they try the penalty's
 * strength, the choice of that strength by held-out loss, the minimum count and the reports. The
 * penalty's gradient is checked on the fixture positions instead, and one test reads a prior from
 * a table source.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "test_tune_fixture.h"
#include "tune/tune_prior.h"
#include "tune/tune_train.h"

using namespace tune;

namespace {

// Indices count from the start of a phase's tables as type times 64 plus square, with a1 as 0: d4
// is 3 * 8 + 3 = 27, so the knight entry is 91. PSQT_MG or PSQT_EG is added on use.
constexpr int KNIGHT_D4 = 1 * 64 + 27;  // well sampled in the fixtures below
constexpr int KING_B8 = 5 * 64 + 57;    // seen in two positions

// n positions whose evaluation is the midgame value of one table entry and
// whose label says that entry is worth `score`.
void addPositions(std::vector<Sample>* set, int entry, float score, int n) {
    Sample s{};
    s.mgWeight = 1.0f;
    s.psqtCount = 1;
    // Samples store the entry one above its index, so KNIGHT_D4, 91, goes in as 92.
    s.psqt[0] = int16_t(entry + 1);
    s.score = score;
    s.result = 0.5f;
    set->insert(set->end(), n, s);
}

std::vector<Sample> rareAndCommon(float rareScore, int rare, float commonScore, int common) {
    std::vector<Sample> set;
    addPositions(&set, KNIGHT_D4, commonScore, common);
    addPositions(&set, KING_B8, rareScore, rare);
    return set;
}

TrainConfig fullBatchConfig(const Params* prior, double shrinkage) {
    TrainConfig config;
    config.mask = GROUP_PSQT;
    config.epochs = 400;
    // Larger than the sets used here, so each epoch is a single step over all the data.
    config.batch = 1 << 20;
    config.learningRate = 6.0;
    config.k = 1.0;
    config.lambda = 0.0;  // the scores alone: the fit of an entry is its label
    config.prior = prior;
    config.shrinkage = shrinkage;
    return config;
}

}  // namespace

TEST(TunePrior, ShrinkageKeepsRarelySeenEntriesNearThePrior) {
    const Params prior;  // all zero
    std::vector<Sample> train = rareAndCommon(400, 2, 50, 2000);

    Params free;
    fitParams(&free, &train, {}, fullBatchConfig(&prior, 0.0));
    EXPECT_NEAR(free.v[PSQT_MG + KING_B8], 400, 20) << "without shrinkage both entries reach their fit";
    EXPECT_NEAR(free.v[PSQT_MG + KNIGHT_D4], 50, 3);

    Params shrunk;
    // Same data, same prior of zero: the pull toward zero outweighs the king entry's two
    // positions, while the knight's two thousand outweigh the pull.
    fitParams(&shrunk, &train, {}, fullBatchConfig(&prior, 0.1));
    EXPECT_LT(std::abs(shrunk.v[PSQT_MG + KING_B8]), 60) << "two positions move the entry little";
    EXPECT_NEAR(shrunk.v[PSQT_MG + KNIGHT_D4], 50, 4) << "two thousand positions move it to its fit";
}

TEST(TunePrior, HeldOutLossChoosesTheStrength) {
    const Params prior;
    const std::vector<double> strengths = {0.0, 0.1, 1.0};
    struct Case {
        const char* what;
        float heldOutRareScore;  // what the held-out positions say the rare entry is worth
        bool wantsShrinkage;
    };
    const Case cases[] = {
        {"the two training positions were noise", 0, true},
        {"the two training positions were right", 400, false},
    };
    for (const Case& c : cases) {
        std::vector<Sample> train = rareAndCommon(400, 2, 50, 2000);
        // The rare entry makes up one position in eleven here, against about one in a thousand in
        // training, so a wrong value for it clearly raises the held-out loss.
        const std::vector<Sample> valid = rareAndCommon(c.heldOutRareScore, 20, 50, 200);
        Params params;
        ShrinkageChoice choice = fitChoosingShrinkage(&params, &train, valid, fullBatchConfig(&prior, 0), strengths);
        ASSERT_EQ(choice.validLosses.size(), strengths.size()) << c.what;
        size_t best =
            size_t(std::min_element(choice.validLosses.begin(), choice.validLosses.end()) - choice.validLosses.begin());
        EXPECT_EQ(choice.strength, strengths[best]) << c.what;
        // If the held-out positions value the rare entry at 0, the prior was right and a penalty
        // helps; if they agree on 400, a penalty spoils the fit.
        EXPECT_EQ(choice.strength > 0, c.wantsShrinkage) << c.what;
        EXPECT_DOUBLE_EQ(choice.result.validLoss, choice.validLosses[best]) << c.what;
        // The parameters kept are the chosen strength's.
        EXPECT_NEAR(computeLoss(params, valid, 0, valid.size(), 1.0, 0.0, 1, 0, nullptr), choice.result.validLoss,
                    1e-12)
            << c.what;
    }
}

TEST(TunePrior, MinimumCountHoldsEntriesAtThePriorAndFixedEntriesStay) {
    Params prior, start;
    start.v[PSQT_MG + KING_B8] = 300;  // rare: falls back to the prior
    const int pawnA1 = PSQT_MG + 0, kingG1 = PSQT_EG + 5 * 64 + 6;
    start.v[pawnA1] = 7, start.v[kingG1] = -40;  // fixed: keep their values whatever the prior says
    prior.v[pawnA1] = 1, prior.v[kingG1] = 1;
    std::vector<Sample> train = rareAndCommon(400, 2, 50, 2000);
    std::vector<int> counts = parameterCounts(train);
    EXPECT_EQ(counts[PSQT_MG + KING_B8], 2);
    // A position counts for the midgame and the endgame entry alike, even though these samples
    // have no endgame weight.
    EXPECT_EQ(counts[PSQT_EG + KNIGHT_D4], 2000);

    TrainConfig config = fullBatchConfig(&prior, 0.0);
    // Two sightings fall below five and 2000 do not, so the king entry must land on the prior's 0,
    // neither its start of 300 nor the 400 its positions ask for.
    config.minCount = 5;
    config.counts = &counts;
    Params params = start;
    fitParams(&params, &train, {}, config);
    EXPECT_EQ(params.v[PSQT_MG + KING_B8], 0.0f);
    EXPECT_NEAR(params.v[PSQT_MG + KNIGHT_D4], 50, 3);
    EXPECT_EQ(params.v[pawnA1], 7.0f);
    EXPECT_EQ(params.v[kingG1], -40.0f);
}

TEST(TunePrior, PenaltyGradientsMatchFiniteDifferences) {
    std::vector<Sample> samples = tuneFixtureSamples();
    Params params = randomNetworkParams(21);
    Params prior = randomNetworkParams(22);
    // Table priors sit between 27 below and 27 above the parameter, so the penalty meets gaps of
    // both signs: i % 7 = 0 gives -27, 3 gives 0 and 6 gives 27.
    for (int i = 0; i < PK_W; i++) prior.v[i] = params.v[i] + float((i % 7) - 3) * 9.0f;
    const double k = 1.2, lambda = 0.3, strength = 3.0;
    const int mask = GROUP_PSQT | GROUP_PK | GROUP_EG;
    // computeLoss has to come first: it sizes and fills grad, and shrinkagePenalty then adds its
    // own slope. A null grad asks for the value alone.
    auto total = [&](const Params& p, std::vector<double>* grad) {
        double loss = computeLoss(p, samples, 0, samples.size(), k, lambda, 1, mask, grad);
        return loss + shrinkagePenalty(p, prior, strength, samples.size(), mask, grad);
    };
    std::vector<double> grad;
    total(params, &grad);
    // Table entries of pieces on and off the board, and weights of both networks.
    for (int i : {PSQT_MG + 64 + 18, PSQT_EG + 4 * 64 + 3, PSQT_MG + 2 * 64 + 40, PK_W + 40 * PK_HID + 3, PK_OW + 5,
                  EG_W + 100 * EG_HID + 2, EG_OB}) {
        const float original = params.v[i];
        const float h = std::max(1e-2f, std::abs(original) * 1e-3f);
        params.v[i] = original + h;
        double up = total(params, nullptr);
        double stepUp = double(params.v[i]) - original;
        params.v[i] = original - h;
        double down = total(params, nullptr);
        double stepDown = original - double(params.v[i]);
        params.v[i] = original;
        double numeric = (up - down) / (stepUp + stepDown);
        // Without this a parameter with no effect at all would pass, zero against zero.
        EXPECT_NE(numeric, 0.0) << "parameter " << i;
        EXPECT_NEAR(grad[i], numeric, 1e-3 * std::abs(numeric) + 1e-10) << "parameter " << i;
    }
}

TEST(TunePrior, ProvisionalTablesAreReadAsThePrior) {
    Params prior;
    ASSERT_TRUE(
        readTableSource(std::string(TESSARYN_SOURCE_DIR) + "/tools/tune/provisional_psqt_tables.cpp.in", &prior));
    EXPECT_EQ(prior.v[PSQT_MG + 1 * 64 + 56], -167.0f);  // knight a8
    EXPECT_EQ(prior.v[PSQT_EG + 5 * 64 + 63], -133.0f);  // king h8
    EXPECT_EQ(prior.v[PK_W], 0.0f);                      // networks untouched
    Params none;
    // An existing file that holds no tables fails just as a missing one does.
    EXPECT_FALSE(readTableSource(std::string(TESSARYN_SOURCE_DIR) + "/tools/tune/tune_prior.h", &none));
    EXPECT_FALSE(readTableSource("/nonexistent/tables.cpp", &none));
}

TEST(TunePrior, ReportsFindTheLeastSeenAndTheOutlyingEntries) {
    std::vector<Sample> train = rareAndCommon(400, 2, 50, 2000);
    std::vector<int> counts = parameterCounts(train);
    std::vector<EntryCount> kings = leastSeenEntries(counts, 5, 64);
    ASSERT_EQ(kings.size(), 64u - 5u);  // the fixed king squares are not listed
    // The order is by rising count: 58 squares with a count of 0 come first, and b8 with its 2
    // closes the list.
    EXPECT_EQ(kings.back().index, KING_B8);
    EXPECT_EQ(kings.back().count, 2);
    EXPECT_EQ(kings.front().count, 0);

    Params params;
    params.v[PSQT_MG + KING_B8] = 2205;
    params.v[PSQT_EG + 5 * 64 + 50] = -300;
    // Either phase can make an entry an outlier, and the limit of 250 applies to its size without
    // the sign. The result holds indices without the phase offset: 370 for the -300, then 377 for
    // the 2205.
    EXPECT_EQ(outlyingEntries(params, 5, 250), (std::vector<int>{5 * 64 + 50, KING_B8}));
    EXPECT_TRUE(outlyingEntries(params, 1, 250).empty());
}
