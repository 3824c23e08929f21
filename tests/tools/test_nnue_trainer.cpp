// The network trainer's model: reading positions, each perspective's inputs
// from its own king, the gradient against finite differences, the plain and
// AVX2 loops agreeing bit for bit, the loss falling on a small fixture, and
// the quantised file evaluating as the float model does in the engine, for
// plain, bucketed and factorised layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "train/trainer/king_buckets.h"
#include "nnue/network.h"
#include "train/trainer/random.h"
#include "train/trainer/trainer.h"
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
    const char* const bad[] = {"",
                               "no bars here",
                               "8/8/8/8/8/8/8/8 w - - | 1",
                               "rnbqkbnr/ppppxppp/8/8/8/8/8/8 w | 0 | 1",
                               "8/8/8/8/8/8/8/4K3 w - - 0 1 | 0 | 0.5",      // no black king
                               "4k3/8/8/8/8/8/8/3KK3 w - - 0 1 | 0 | 0.5"};  // two white kings
    for (const char* line : bad) EXPECT_FALSE(parseTrainLine(line, &p)) << line;
}

// The layouts the model is checked in: today's, and bucketed ones with and
// without mirroring.
struct LayoutCase {
    const char* kingBuckets;
    bool mirrored;
    int outputBuckets;
};
const LayoutCase Layouts[] = {{"none", false, 1}, {"4", true, 1}, {"8", false, 3}, {"16", true, 8}};

NnueLayout layoutOf(const LayoutCase& c, int hidden) {
    return makeLayout(*findKingBucketMap(c.kingBuckets), c.mirrored, hidden, c.outputBuckets);
}

std::string nameOf(const LayoutCase& c) {
    return std::string("king buckets ") + c.kingBuckets + (c.mirrored ? " mirrored" : "") + ", output buckets " +
           std::to_string(c.outputBuckets);
}

TEST(NnueTrainer, EveryKingBucketMapIsSymmetricAndUsesEveryBucket) {
    for (const char* name : {"none", "4", "8", "16"}) {
        const KingBucketMap* map = findKingBucketMap(name);
        ASSERT_NE(map, nullptr) << name;
        const NnueLayout layout = makeLayout(*map, true, 32, 1);
        std::set<int> used;
        for (int sq = 0; sq < 64; sq++) {
            EXPECT_EQ(layout.kingBucket[sq], layout.kingBucket[sq ^ 7]) << name << " square " << sq;
            used.insert(layout.kingBucket[sq]);
        }
        EXPECT_EQ(int(used.size()), map->buckets) << name;
        EXPECT_EQ(*used.rbegin(), map->buckets - 1) << name;
    }
    EXPECT_EQ(findKingBucketMap("17"), nullptr);
    // Maps are drawn rank 8 first: on the 16-bucket one, b1 and g1 share a bucket, b2 has another.
    const NnueLayout sixteen = layoutOf({"16", true, 1}, 32);
    EXPECT_NE(sixteen.kingBucket[sq("g1")], sixteen.kingBucket[sq("b2")]);
    EXPECT_EQ(sixteen.kingBucket[sq("g1")], sixteen.kingBucket[sq("b1")]);
}

// The input a piece is: its bucket, whether it is the perspective's own, its
// type and the square it appears on once the board is turned and mirrored.
int input(int bucket, bool theirs, int type, const char* seenOn) {
    return bucket * NNUE_BUCKET_INPUTS + (theirs ? NNUE_COLOUR_INPUTS : 0) + type * NNUE_SQUARES + sq(seenOn);
}

std::multiset<int> featuresOf(const NnueLayout& layout, const TrainPosition& p, int perspective) {
    uint16_t features[32];
    const int count = positionFeatures(layout, p, perspective, features);
    return std::multiset<int>(features, features + count);
}

// Each perspective turns and mirrors the board by its own king: White's king
// on g1 mirrors White's view (files e-h), Black's king on b7 (b2 from its
// side) does not mirror Black's; and the other way round in the second
// position. Bucket numbers are those of the 16-bucket map.
TEST(NnueTrainer, EachPerspectiveIsMirroredAndBucketedByItsOwnKing) {
    const NnueLayout layout = layoutOf({"16", true, 1}, 32);
    const int g1 = layout.kingBucket[sq("g1")], b2 = layout.kingBucket[sq("b2")], b1 = layout.kingBucket[sq("b1")];
    ASSERT_NE(g1, b2);
    struct Case {
        const char* line;
        std::multiset<int> white, black;
    } cases[] = {
        {"8/1k6/2n5/8/8/8/7P/6K1 w - - 0 1 | 0 | 0.5",
         {input(g1, false, KING, "b1"), input(g1, false, PAWN, "a2"), input(g1, true, KING, "g7"),
          input(g1, true, KNIGHT, "f6")},
         {input(b2, false, KING, "b2"), input(b2, false, KNIGHT, "c3"), input(b2, true, KING, "g8"),
          input(b2, true, PAWN, "h7")}},
        {"6k1/8/2n5/8/8/8/7P/1K6 b - - 0 1 | 0 | 0.5",
         {input(b1, false, KING, "b1"), input(b1, false, PAWN, "h2"), input(b1, true, KING, "g8"),
          input(b1, true, KNIGHT, "c6")},
         {input(g1, false, KING, "b1"), input(g1, false, KNIGHT, "f3"), input(g1, true, KING, "g8"),
          input(g1, true, PAWN, "a7")}},
    };
    for (const Case& c : cases) {
        TrainPosition p;
        ASSERT_TRUE(parseTrainLine(c.line, &p)) << c.line;
        EXPECT_EQ(featuresOf(layout, p, WHITE), c.white) << c.line;
        EXPECT_EQ(featuresOf(layout, p, BLACK), c.black) << c.line;
    }
    // Unmirrored and in one bucket, the inputs are today's: Black's the board turned, files kept.
    TrainPosition p;
    ASSERT_TRUE(parseTrainLine(cases[0].line, &p));
    const NnueLayout plain = layoutOf({"none", false, 1}, 32);
    const std::multiset<int> white = {input(0, false, KING, "g1"), input(0, false, PAWN, "h2"),
                                      input(0, true, KING, "b7"), input(0, true, KNIGHT, "c6")};
    const std::multiset<int> black = {input(0, false, KING, "b2"), input(0, false, KNIGHT, "c3"),
                                      input(0, true, KING, "g8"), input(0, true, PAWN, "h7")};
    EXPECT_EQ(featuresOf(plain, p, WHITE), white);
    EXPECT_EQ(featuresOf(plain, p, BLACK), black);
}

// Grouping reorders a batch and nothing else: every position once, those of
// one pair of kings' buckets together and in their first order.
TEST(NnueTrainer, GroupingByKingBucketsKeepsEveryPositionInOrderWithinAGroup) {
    const NnueLayout layout = layoutOf({"16", true, 1}, 32);
    const std::vector<TrainPosition> few = fixture();
    std::vector<TrainPosition> positions;
    for (int i = 0; i < 200; i++) {
        positions.push_back(few[size_t(i * 3 % 8)]);
        positions.back().score = int16_t(i);  // tells the copies apart
    }
    std::vector<uint64_t> keys;
    std::vector<TrainPosition> grouped, scratch;
    grouped = positions;
    groupByKingBuckets(layout, &grouped, &keys, &scratch);
    ASSERT_EQ(grouped.size(), positions.size());
    const auto pairOf = [&layout](const TrainPosition& p) {
        return std::make_pair(layout.kingBucket[positionKing(p, WHITE)],
                              layout.kingBucket[positionKing(p, BLACK) ^ 56]);
    };
    std::set<int> seen, closedGroups;
    for (size_t n = 0; n < grouped.size(); n++) {
        EXPECT_TRUE(seen.insert(grouped[n].score).second) << "position " << grouped[n].score << " twice";
        if (n == 0) continue;
        const auto before = pairOf(grouped[n - 1]), now = pairOf(grouped[n]);
        if (before == now) EXPECT_LT(grouped[n - 1].score, grouped[n].score) << "out of order within a group";
        else EXPECT_TRUE(closedGroups.insert(before.first * 64 + before.second).second) << "a group split";
    }
    EXPECT_EQ(seen.size(), positions.size());
    EXPECT_GE(closedGroups.size(), 2u) << "the fixture should span three pairs of buckets or more";
}

// A factorised model's shared rows, zero when made, set to random values so
// that forgetting them anywhere shows.
void randomiseSharedRows(Model* model, uint64_t seed, float scale) {
    TrainRandom random = trainRandom(seed);
    for (size_t i = model->sharedRows(); i < model->weights.size(); i++)
        model->weights[i] = (2.0f * random.unit() - 1.0f) * scale;
}

// A factorised model whose input rows (bucket row plus shared row) have the
// spread of a plain model's, half of it in the shared rows.
void splitInputRows(Model* model, uint64_t seed) {
    for (size_t i = 0; i < model->featureBias(); i++) model->weights[i] *= std::sqrt(0.5f);
    randomiseSharedRows(model, seed, 0.1f * std::sqrt(0.5f) * std::sqrt(3.0f));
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
    for (const LayoutCase& layoutCase : Layouts)
        for (bool factorised : {false, true})
            for (const VectorOps* ops : everyVectorOps())
                for (int hidden : HiddenSizes)
                    for (bool squared : {false, true}) {
                        if (factorised && layoutCase.kingBuckets == std::string("none")) continue;
                        SCOPED_TRACE(nameOf(layoutCase) + (factorised ? " factorised, " : ", ") + ops->name +
                                     " hidden " + std::to_string(hidden) + (squared ? " screlu" : " crelu"));
                        Model model = makeModel(layoutOf(layoutCase, hidden), squared, 3, factorised);
                        if (factorised) splitInputRows(&model, 4);
                        std::vector<float> gradient(model.weights.size(), 0.0f);
                        lossAndGradient(model, positions.data(), positions.size(), 0.6, gradient.data(), *ops);
                        // Every output weight and bias, and the feature weights of one input
                        // of each position in both perspectives (the rows the sparse gradient
                        // touches): its bucket's row and, when factorised, its shared row.
                        std::vector<size_t> checked;
                        for (size_t i = model.featureBias(); i < model.sharedRows(); i++) checked.push_back(i);
                        std::set<size_t> usedRows, usedShared;
                        for (const TrainPosition& p : positions)
                            for (int perspective : {WHITE, BLACK}) {
                                uint16_t features[32];
                                const int count = positionFeatures(model.layout, p, perspective, features);
                                usedRows.insert(features, features + count);
                                for (int i = 0; i < count; i++) usedShared.insert(features[i] % NNUE_BUCKET_INPUTS);
                                const size_t row = features[count - 1], shared = row % NNUE_BUCKET_INPUTS;
                                for (int j = 0; j < hidden; j += 7) {
                                    checked.push_back(row * hidden + j);
                                    if (factorised) checked.push_back(model.sharedRows() + shared * hidden + j);
                                }
                            }
                        // Rows no position has (other buckets, other squares) have no gradient.
                        size_t unused = 0;
                        for (size_t row = 0; row < nnueFeatureInputs(model.layout); row++)
                            if (!usedRows.count(row))
                                for (int j = 0; j < hidden; j++) unused += gradient[row * hidden + j] != 0.0f;
                        if (factorised)
                            for (size_t row = 0; row < size_t(NNUE_BUCKET_INPUTS); row++)
                                if (!usedShared.count(row))
                                    for (int j = 0; j < hidden; j++)
                                        unused += gradient[model.sharedRows() + row * hidden + j] != 0.0f;
                        EXPECT_EQ(unused, 0u) << "gradients outside the rows of the inputs present";
                        // Output buckets no position falls in have none either.
                        std::set<int> usedBuckets;
                        for (const TrainPosition& p : positions)
                            usedBuckets.insert(nnueOutputBucket(p.count, layoutCase.outputBuckets));
                        for (int bucket = 0; bucket < layoutCase.outputBuckets; bucket++)
                            if (!usedBuckets.count(bucket)) {
                                EXPECT_EQ(gradient[model.outputBias() + bucket], 0.0f) << bucket;
                            }
                        const double base =
                            lossAndGradient(model, positions.data(), positions.size(), 0.6, nullptr, *ops);
                        int compared = 0, kinks = 0;
                        for (size_t i : checked) {
                            // At 1e-3 a few factorised crelu cases cross clipping edges that the
                            // kink test below misses; at 2e-4 none do.
                            const float saved = model.weights[i], eps = factorised ? 2e-4f : 1e-3f;
                            model.weights[i] = saved + eps;
                            const double up =
                                lossAndGradient(model, positions.data(), positions.size(), 0.6, nullptr, *ops);
                            model.weights[i] = saved - eps;
                            const double down =
                                lossAndGradient(model, positions.data(), positions.size(), 0.6, nullptr, *ops);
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
    const struct {
        LayoutCase layout;
        bool factorised;
    } cases[] = {{Layouts[0], false}, {Layouts[3], false}, {Layouts[3], true}};
    for (const auto& c : cases)
        for (int hidden : HiddenSizes) {
            SCOPED_TRACE(nameOf(c.layout) + (c.factorised ? " factorised" : "") + ", hidden " + std::to_string(hidden));
            Model model = makeModel(layoutOf(c.layout, hidden), true, 5, c.factorised);
            if (c.factorised) randomiseSharedRows(&model, 6, 0.1f);
            std::vector<float> batch(model.weights.size(), 0.0f), oneByOne(model.weights.size(), 0.0f);
            const double loss =
                addLossAndGradient(model, positions.data(), positions.size(), 0.7, positions.size(), batch.data());
            double sum = 0.0;
            for (const TrainPosition& p : positions)
                sum += addLossAndGradient(model, &p, 1, 0.7, positions.size(), oneByOne.data());
            EXPECT_EQ(loss, sum);
            EXPECT_EQ(batch, oneByOne);
            if (!avx2VectorOps()) continue;
            std::vector<float> plain(model.weights.size(), 0.0f), avx2(model.weights.size(), 0.0f);
            const double plainLoss = addLossAndGradient(model, positions.data(), positions.size(), 0.7,
                                                        positions.size(), plain.data(), plainVectorOps());
            const double avx2Loss = addLossAndGradient(model, positions.data(), positions.size(), 0.7, positions.size(),
                                                       avx2.data(), *avx2VectorOps());
            EXPECT_EQ(plainLoss, avx2Loss);
            EXPECT_EQ(plain, avx2);
        }
}

TEST(NnueTrainer, LossFallsOnASmallFixture) {
    const std::vector<TrainPosition> positions = fixture();
    Model model = makeModel(layoutOf(Layouts[0], 32), true, 9);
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

// The float model whose weights are the file's integers scaled back.
Model dequantised(const std::vector<uint8_t>& bytes, Model model) {
    const auto i16At = [&bytes](size_t at) { return int16_t(uint16_t(bytes[at] | bytes[at + 1] << 8)); };
    size_t at = NNUE_HEADER_BYTES;
    for (size_t i = 0; i < model.outputBias(); i++, at += 2)
        model.weights[i] = i16At(at) / float(i < model.outputWeights() ? NNUE_QA : NNUE_QB);
    for (size_t i = model.outputBias(); i < model.weights.size(); i++, at += 4) {
        const int32_t bias = int32_t(uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 |
                                     uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 3]) << 24);
        model.weights[i] = float(bias / double(NNUE_QA * NNUE_QB));
    }
    EXPECT_EQ(at, bytes.size());
    return model;
}

// The file declares the model's layout, and read by the engine gives the
// value in centipawns of the float model with the same (rounded) weights, up
// to the last division: the trainer and the engine agree on the inputs, the
// kings' buckets and orientations, the output buckets and the scales (the
// model's centipawns per unit among them).
TEST(NnueTrainer, QuantisedNetworkEvaluatesAsTheModel) {
    initEngineOnce();
    static NnueNetwork net;
    for (const LayoutCase& layoutCase : Layouts)
        for (bool squared : {false, true})
            for (int scale : {NNUE_OUTPUT_SCALE, 217}) {
                SCOPED_TRACE(nameOf(layoutCase) + (squared ? " screlu" : " crelu") + " scale " + std::to_string(scale));
                Model model = makeModel(layoutOf(layoutCase, 80), squared, 21);
                model.scale = scale;
                const std::vector<uint8_t> bytes = quantise(model);
                ASSERT_EQ(bytes.size(), nnueFileBytes(model.layout));
                NnueHeader header;
                NnueLayout declared;
                ASSERT_TRUE(nnueReadHeader(bytes.data(), bytes.size(), &header));
                ASSERT_TRUE(nnueHeaderLayout(header, &declared));
                EXPECT_TRUE(sameLayout(declared, model.layout));
                EXPECT_EQ(header.activation, uint32_t(squared ? NNUE_SCRELU : NNUE_CRELU));
                ASSERT_EQ(nnueParse(&net, bytes.data(), bytes.size()), nullptr);
                const Model rounded = dequantised(bytes, model);
                for (const char* line : FixtureLines) {
                    TrainPosition p;
                    ASSERT_TRUE(parseTrainLine(line, &p));
                    const std::string text = line;
                    const Board board = boardFrom(text.substr(0, text.find('|')));
                    const double expected = modelOutput(rounded, p) * scale;
                    EXPECT_NEAR(nnueEvaluateBoard(&net, &board), expected, 1.5) << line;
                }
            }
}

// The file holds bucket row plus shared row: the sum is what is clamped, the
// shared part kept within the same limit, a sum within it left alone.
TEST(NnueTrainer, AFactorisedModelIsClampedOnItsFoldedWeights) {
    Model model = makeModel(layoutOf(Layouts[3], 16), true, 1, true);
    const size_t index = 5 * NNUE_BUCKET_INPUTS * 16 + 123, shared = model.sharedRows() + 123;
    const struct {
        float bucket, shared;
        float folded, sharedAfter;
    } cases[] = {{3.0f, 2.0f, 3.5f, 2.0f}, {-3.0f, -2.0f, -3.5f, -2.0f}, {-1.0f, 5.0f, 2.5f, 3.5f},
                 {6.0f, 3.4f, 3.5f, 3.4f}, {-3.0f, 3.0f, 0.0f, 3.0f},    {1.25f, -0.5f, 0.75f, -0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bucket) + " + " + std::to_string(c.shared));
        model.weights[index] = c.bucket;
        model.weights[shared] = c.shared;
        clampModel(&model);
        EXPECT_FLOAT_EQ(foldedFeatureWeight(model, index), c.folded);
        EXPECT_FLOAT_EQ(model.weights[shared], c.sharedAfter);
    }
    // Every bucket's row of that input shares the one row.
    EXPECT_EQ(foldedFeatureWeight(model, 123) - model.weights[123], model.weights[shared]);
}

// The fixture's lines and one whose kings stand in different buckets of
// every map (White's on g1, Black's on c5: its fourth rank).
const char* const KingsApartLine = "8/3r4/8/2k5/8/8/1N6/6K1 w - - 0 1 | -150 | 0.0";

std::vector<std::string> linesWithKingsApart() {
    std::vector<std::string> lines(std::begin(FixtureLines), std::end(FixtureLines));
    lines.push_back(KingsApartLine);
    return lines;
}

// A factorised model whose parts lie on the file's grid, read by the engine,
// evaluates as the float model: the file holds every bucket's rows with the
// shared rows added once.
TEST(NnueTrainer, AFactorisedNetworkIsWrittenWithTheSharedRowsFoldedIn) {
    initEngineOnce();
    static NnueNetwork net;
    for (const LayoutCase& layoutCase : {Layouts[1], Layouts[3]})
        for (bool squared : {false, true}) {
            SCOPED_TRACE(nameOf(layoutCase) + (squared ? " screlu" : " crelu"));
            Model model = makeModel(layoutOf(layoutCase, 80), squared, 21, true);
            randomiseSharedRows(&model, 22, 0.4f);
            const auto onGrid = [&model](size_t from, size_t to, double scale) {
                for (size_t i = from; i < to; i++)
                    model.weights[i] = float(std::lround(model.weights[i] * scale) / scale);
            };
            onGrid(0, model.outputWeights(), NNUE_QA);
            onGrid(model.outputWeights(), model.outputBias(), NNUE_QB);
            onGrid(model.outputBias(), model.sharedRows(), double(NNUE_QA) * NNUE_QB);
            onGrid(model.sharedRows(), model.weights.size(), NNUE_QA);
            const std::vector<uint8_t> bytes = quantise(model);
            ASSERT_EQ(bytes.size(), nnueFileBytes(model.layout));
            ASSERT_EQ(nnueParse(&net, bytes.data(), bytes.size()), nullptr);
            Model unshared = model;  // the shared rows left out
            unshared.factorised = false;
            unshared.weights.resize(unshared.sharedRows());
            for (const std::string& line : linesWithKingsApart()) {
                SCOPED_TRACE(line);
                TrainPosition p;
                ASSERT_TRUE(parseTrainLine(line, &p));
                if (line == KingsApartLine) {
                    ASSERT_NE(model.layout.kingBucket[positionKing(p, WHITE)],
                              model.layout.kingBucket[positionKing(p, BLACK) ^ 56]);
                }
                const Board board = boardFrom(line.substr(0, line.find('|')));
                const double expected = modelOutput(model, p) * NNUE_OUTPUT_SCALE;
                EXPECT_NEAR(nnueEvaluateBoard(&net, &board), expected, 1.5);
                // Twice the tolerance: a fold skipped (or made twice) fails the check above.
                EXPECT_GT(std::abs(modelOutput(unshared, p) * NNUE_OUTPUT_SCALE - expected), 3.0)
                    << "the shared rows should weigh in this fixture";
            }
        }
}

}  // namespace
