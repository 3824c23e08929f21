// Whole training runs on a tiny set: a run stopped at any step, with or
// without saving, ends with the same network as one never stopped; the loss
// falls; a factorised run's folded weights stay within the engine's limit; a
// state file of another run, another layout, another choice of --factorise,
// an older trainer or a damaged one is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "train/data/board_record.h"
#include "train/trainer/checkpoint.h"
#include "train/trainer/king_buckets.h"
#include "train/trainer/positions.h"
#include "train/trainer/training_run.h"
#include "tablebase_test_support.h"
#include "test_support.h"

namespace {

// Shards of positions with a known sign: the side with more material is ahead.
void writeTinySet(const TempDir& dir) {
    initEngineOnce();
    const char* const fens[] = {
        "4k3/8/8/8/8/8/3Q4/4K3 w - - 0 40", "4k3/8/8/8/8/8/3q4/4K3 w - - 0 40",   "4k3/3r4/8/8/8/8/8/4K3 b - - 0 40",
        "4k3/8/8/8/8/8/2R5/4K3 b - - 0 40", "4k3/pppp4/8/8/8/8/8/4K3 w - - 0 40", "4k3/8/8/8/8/8/PPPP4/4K3 w - - 0 40",
        "4k3/8/8/8/8/8/3N4/4K3 w - - 0 40", "4k3/3b4/8/8/8/8/8/4K3 w - - 0 40",
    };
    const int scores[] = {900, -900, -500, 500, -300, 300, 300, -300};
    for (int shard = 0; shard < 5; shard++) {
        std::vector<TrainingRecord> records;
        for (int i = 0; i < 90; i++) {
            const int k = (i * 3 + shard) % 8;
            const Board board = boardFrom(fens[k]);
            records.push_back(recordFromBoard(&board, scores[k] + i % 7, MOVE_NONE,
                                              scores[k] > 0 ? RESULT_WHITE_WINS : RESULT_BLACK_WINS));
        }
        std::string error;
        const std::string path = dir.file("shard-" + std::to_string(shard) + ".tstd");
        ASSERT_TRUE(writeFileAtomically(path, encodeShard(records), &error)) << error;
    }
}

TrainOptions tinyRun(const TempDir& dir, const std::string& name) {
    TrainOptions o;
    o.data = {dir.path};
    o.out = dir.file(name + ".tsnn");
    o.state = dir.file(name + ".state");
    o.hidden = 32;
    o.epochs = 3;
    o.batch = 64;
    o.threads = 3;
    o.lambda = 0.8;
    o.schedule.warmupSteps = 2;
    o.holdoutShare = 0.2;
    o.buffer = 150;  // two windows an epoch
    o.saveEvery = 4;
    o.seed = 11;
    return o;
}

std::string runToEnd(const TrainOptions& o) {
    std::string error;
    EXPECT_EQ(runTraining(o, nullptr, &error), TRAIN_DONE) << error;
    return readFile(o.out);
}

TEST(NnueTrainingRun, StoppedAndResumedEndsAsAnUninterruptedRun) {
    TempDir dir;
    writeTinySet(dir);
    const std::string uninterrupted = runToEnd(tinyRun(dir, "whole"));
    ASSERT_FALSE(uninterrupted.empty());
    // 360 training positions (one shard held out), 6 steps an epoch, 18 in all.
    struct Stop {
        uint64_t step;
        bool saved;        // false: killed, so the run goes on from the last save
        uint64_t resumes;  // the step the saved state holds
    } stops[] = {{1, true, 1}, {5, false, 4}, {6, true, 6}, {11, false, 8}, {13, true, 13}, {17, false, 16}};
    for (const Stop& stop : stops) {
        const std::string name = "stopped" + std::to_string(stop.step) + (stop.saved ? "s" : "k");
        TrainOptions first = tinyRun(dir, name);
        first.stopAfter = stop.step;
        first.saveAtStop = stop.saved;
        std::string error;
        ASSERT_EQ(runTraining(first, nullptr, &error), TRAIN_STOPPED) << error;
        TrainState state;
        ASSERT_TRUE(loadState(first.state, &state, &error)) << error;
        EXPECT_EQ(state.progress.step, stop.resumes);
        EXPECT_EQ(runToEnd(tinyRun(dir, name)), uninterrupted) << "stopped after step " << stop.step;
    }
    // Stopped twice, the second time before reaching the first stop's step again.
    TrainOptions twice = tinyRun(dir, "twice");
    twice.stopAfter = 9;
    std::string error;
    ASSERT_EQ(runTraining(twice, nullptr, &error), TRAIN_STOPPED) << error;
    twice.stopAfter = 14;
    twice.saveAtStop = false;
    ASSERT_EQ(runTraining(twice, nullptr, &error), TRAIN_STOPPED) << error;
    EXPECT_EQ(runToEnd(tinyRun(dir, "twice")), uninterrupted);
    // The plain loops give the same network as the AVX2 ones.
    TrainOptions plain = tinyRun(dir, "plain");
    plain.plainLoops = true;
    plain.state.clear();
    EXPECT_EQ(runToEnd(plain), uninterrupted);
}

TrainOptions bucketedRun(const TempDir& dir, const std::string& name, bool factorise) {
    TrainOptions o = tinyRun(dir, name);
    o.kingBuckets = "16";
    o.mirrored = true;
    o.outputBuckets = 8;
    o.factorise = factorise;
    return o;
}

// The same for a network with king buckets, mirroring and output buckets,
// with and without the factoriser.
TEST(NnueTrainingRun, ABucketedRunStoppedAndResumedEndsAsAnUninterruptedRun) {
    TempDir dir;
    writeTinySet(dir);
    std::string plainNetwork;
    for (bool factorise : {false, true}) {
        SCOPED_TRACE(factorise ? "factorised" : "not factorised");
        const std::string tag = factorise ? "f-" : "";
        const std::string uninterrupted = runToEnd(bucketedRun(dir, tag + "whole", factorise));
        ASSERT_EQ(uninterrupted.size(), nnueFileBytes(makeLayout(*findKingBucketMap("16"), true, 32, 8)));
        for (const uint64_t stop : {3, 10}) {
            const std::string name = tag + "stopped" + std::to_string(stop);
            TrainOptions first = bucketedRun(dir, name, factorise);
            first.stopAfter = stop;
            std::string error;
            ASSERT_EQ(runTraining(first, nullptr, &error), TRAIN_STOPPED) << error;
            EXPECT_EQ(runToEnd(bucketedRun(dir, name, factorise)), uninterrupted) << "stopped after step " << stop;
        }
        TrainOptions plainLoops = bucketedRun(dir, tag + "plain-loops", factorise);
        plainLoops.plainLoops = true;
        plainLoops.state.clear();
        EXPECT_EQ(runToEnd(plainLoops), uninterrupted);
        if (factorise) {
            EXPECT_NE(uninterrupted, plainNetwork) << "the factoriser made no difference";
        }
        plainNetwork = uninterrupted;
    }
}

// The scale is the network's as much as the target's: a run blending in the
// results at another scale writes that scale into its file, keeps it across
// a resume, and learns another network than at the default scale.
TEST(NnueTrainingRun, AnotherScaleIsWrittenAndKeptAcrossAResume) {
    TempDir dir;
    writeTinySet(dir);
    const auto run = [&dir](const std::string& name, int scale) {
        TrainOptions o = tinyRun(dir, name);
        o.lambda = 0.5;
        o.scale = scale;
        return o;
    };
    const std::string uninterrupted = runToEnd(run("whole", 200));
    NnueHeader header;
    ASSERT_TRUE(nnueReadHeader(reinterpret_cast<const uint8_t*>(uninterrupted.data()), uninterrupted.size(), &header));
    EXPECT_EQ(header.scale, 200u);
    TrainOptions first = run("stopped", 200);
    first.stopAfter = 7;
    std::string error;
    ASSERT_EQ(runTraining(first, nullptr, &error), TRAIN_STOPPED) << error;
    EXPECT_EQ(runToEnd(run("stopped", 200)), uninterrupted);
    const std::string atDefault = runToEnd(run("default", NNUE_OUTPUT_SCALE));
    EXPECT_NE(atDefault.substr(NNUE_HEADER_BYTES), uninterrupted.substr(NNUE_HEADER_BYTES));
}

// A factorised run at a rate that drives weights to the limit: every folded
// weight stays within what the engine's integers hold (3.5), and the shared
// rows too, so the bucket parts stay within twice that.
TEST(NnueTrainingRun, AFactorisedRunKeepsItsFoldedWeightsWithinTheLimit) {
    TempDir dir;
    writeTinySet(dir);
    TrainOptions o = bucketedRun(dir, "run", true);
    o.schedule.rate = 2.0;
    runToEnd(o);
    TrainState state;
    std::string error;
    ASSERT_TRUE(loadState(o.state, &state, &error)) << error;
    const Model& model = state.model;
    ASSERT_TRUE(model.factorised);
    float largestFolded = 0.0f, largestShared = 0.0f;
    for (size_t i = 0; i < model.featureBias(); i++)
        largestFolded = std::max(largestFolded, std::abs(foldedFeatureWeight(model, i)));
    for (size_t i = model.sharedRows(); i < model.weights.size(); i++)
        largestShared = std::max(largestShared, std::abs(model.weights[i]));
    EXPECT_LE(largestFolded, 3.5f + 1e-6f);
    EXPECT_LE(largestShared, 3.5f);
    EXPECT_GE(largestFolded, 3.4f) << "the rate should drive some weights to the limit";
}

// The state records whether the run is factorised: a resume that asks otherwise
// is refused, the state left as it was; and with one king bucket there is
// nothing to share.
TEST(NnueTrainingRun, RefusesToResumeWithAnotherChoiceOfFactoriser) {
    TempDir dir;
    writeTinySet(dir);
    for (bool factorise : {false, true}) {
        const std::string name = factorise ? "factorised" : "plain";
        TrainOptions o = bucketedRun(dir, name, factorise);
        o.stopAfter = 3;
        std::string error;
        ASSERT_EQ(runTraining(o, nullptr, &error), TRAIN_STOPPED) << error;
        TrainState state;
        ASSERT_TRUE(loadState(o.state, &state, &error)) << error;
        EXPECT_EQ(state.model.factorised, factorise);
        const std::string saved = readFile(o.state);
        TrainOptions other = bucketedRun(dir, name, !factorise);
        EXPECT_EQ(runTraining(other, nullptr, &error), TRAIN_FAILED);
        EXPECT_NE(error.find(factorise ? "a run with --factorise" : "a run without --factorise"), std::string::npos)
            << error;
        EXPECT_EQ(readFile(o.state), saved);
    }
    TrainOptions unbucketed = tinyRun(dir, "unbucketed");
    unbucketed.factorise = true;
    std::string error;
    EXPECT_EQ(runTraining(unbucketed, nullptr, &error), TRAIN_FAILED);
    EXPECT_NE(error.find("--factorise"), std::string::npos) << error;
}

TEST(NnueTrainingRun, LossFallsAndTheStateHoldsTheRun) {
    TempDir dir;
    writeTinySet(dir);
    TrainOptions o = tinyRun(dir, "run");
    o.epochs = 8;
    runToEnd(o);
    TrainState state;
    std::string error;
    ASSERT_TRUE(loadState(o.state, &state, &error)) << error;
    EXPECT_EQ(state.progress.epoch, 8u);
    EXPECT_EQ(state.progress.step, 48u);
    // Held-out loss of the trained model against a fresh one's.
    std::vector<TrainPosition> positions;
    for (int shard = 0; shard < 5; shard++) {
        std::vector<TrainingRecord> records;
        ASSERT_TRUE(readShard(dir.file("shard-" + std::to_string(shard) + ".tstd"), &records, &error));
        for (const TrainingRecord& r : records) positions.push_back(positionFromRecord(r));
    }
    const double fresh =
        lossAndGradient(makeModel(state.model.layout, true, 11), positions.data(), positions.size(), 0.8, nullptr);
    const double trained = lossAndGradient(state.model, positions.data(), positions.size(), 0.8, nullptr);
    EXPECT_LT(trained, fresh * 0.5) << "fresh " << fresh;
    // The network file is the state's model quantised.
    const std::vector<uint8_t> network = quantise(state.model);
    EXPECT_EQ(readFile(o.out), std::string(network.begin(), network.end()));
}

// A run stopped after three steps, its state saved.
struct NnueTrainingRunStopped : testing::Test {
    TempDir dir;
    TrainOptions o;
    std::string saved;  // the state file's bytes
    std::string error;

    void SetUp() override {
        writeTinySet(dir);
        o = tinyRun(dir, "run");
        o.stopAfter = 3;
        ASSERT_EQ(runTraining(o, nullptr, &error), TRAIN_STOPPED) << error;
        o.stopAfter = 0;
        saved = readFile(o.state);
    }
};

TEST_F(NnueTrainingRunStopped, RefusesAnotherRunsStateAndADamagedOne) {
    for (const auto& [lambda, scale] : {std::pair{0.5, NNUE_OUTPUT_SCALE}, std::pair{o.lambda, 200}}) {
        TrainOptions other = tinyRun(dir, "run");
        other.lambda = lambda;
        other.scale = scale;
        EXPECT_EQ(runTraining(other, nullptr, &error), TRAIN_FAILED);
        EXPECT_NE(error.find("another run"), std::string::npos) << error;
        EXPECT_EQ(readFile(o.state), saved) << "the state is left as it was";
    }

    TrainState state;
    std::vector<uint8_t> bytes(saved.begin(), saved.end());
    bytes[bytes.size() / 2] ^= 1;
    EXPECT_FALSE(decodeState(bytes, &state, &error));
    bytes.resize(bytes.size() - 100);
    EXPECT_FALSE(decodeState(bytes, &state, &error));
    EXPECT_FALSE(decodeState({}, &state, &error));

    TrainOptions wrongSize = tinyRun(dir, "run");
    wrongSize.hidden = 40;
    EXPECT_EQ(runTraining(wrongSize, nullptr, &error), TRAIN_FAILED);
}

TEST_F(NnueTrainingRunStopped, RefusesAStateOfAnotherLayoutOrAnOlderTrainer) {
    // Each differs from the saved run (32 hidden, no buckets) in the layout alone.
    const struct {
        int hidden;
        const char* kingBuckets;
        bool mirrored;
        int outputBuckets;
    } layouts[] = {{48, "none", false, 1}, {32, "4", false, 1}, {32, "none", true, 1}, {32, "none", false, 2}};
    for (const auto& layout : layouts) {
        TrainOptions other = o;
        other.hidden = layout.hidden;
        other.kingBuckets = std::string(layout.kingBuckets);
        other.mirrored = layout.mirrored;
        other.outputBuckets = layout.outputBuckets;
        EXPECT_EQ(runTraining(other, nullptr, &error), TRAIN_FAILED);
        EXPECT_NE(error.find("another layout"), std::string::npos) << error;
        EXPECT_EQ(readFile(o.state), saved) << "the state is left as it was";
    }
    TrainOptions unknownMap = o;
    unknownMap.kingBuckets = "5";
    EXPECT_EQ(runTraining(unknownMap, nullptr, &error), TRAIN_FAILED);
    EXPECT_NE(error.find("no king bucket map"), std::string::npos) << error;

    // A state as the first trainer wrote it: version 1, its checksum whole.
    std::vector<uint8_t> old(saved.begin(), saved.end());
    old[4] = 1, old[5] = old[6] = old[7] = 0;
    const uint64_t sum = fnv1a64(old.data(), old.size() - 8);
    for (int i = 0; i < 8; i++) old[old.size() - 8 + size_t(i)] = uint8_t(sum >> (8 * i));
    TrainState state;
    EXPECT_FALSE(decodeState(old, &state, &error));
    EXPECT_NE(error.find("version 1"), std::string::npos) << error;
    ASSERT_TRUE(writeFileAtomically(o.state, old, &error)) << error;
    EXPECT_EQ(runTraining(o, nullptr, &error), TRAIN_FAILED);
    EXPECT_NE(error.find("version 1"), std::string::npos) << error;
}

}  // namespace
