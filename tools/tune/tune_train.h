#pragma once
// Mini-batch Adam over the model's loss, for one group of parameters at a time.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tune/tune_model.h"

namespace tune {

struct TrainConfig {
    int mask = GROUP_PSQT;
    int epochs = 20;
    size_t batch = 16384;
    double learningRate = 1.0;  // first epoch; falls linearly to a twentieth by the last
    double weightDecay = 0.0;   // decoupled, per step, in units of the learning rate
    double k = 1.0, lambda = 0.5;
    // Regularisation (tune_prior.h): with a prior, the loss adds the pull of
    // strength `shrinkage` towards it, and parameters behind fewer than
    // minCount positions (counts, one per parameter) stay at it.
    const Params* prior = nullptr;
    double shrinkage = 0.0;
    int minCount = 0;
    const std::vector<int>* counts = nullptr;
    int threads = 1;
    uint64_t seed = 1;
    bool verbose = false;
};

struct TrainResult {
    double trainLoss, validLoss;  // loss on the targets of the configured lambda
    double startValidLoss;        // before the first epoch
    int bestEpoch;                // the parameters kept are those of this epoch
};

// Trains params on train (shuffled in place), keeping the parameters of the
// epoch with the lowest validation loss (on valid; on train if valid is empty).
TrainResult fitParams(Params* params, std::vector<Sample>* train, const std::vector<Sample>& valid,
                      const TrainConfig& config);

// Trains from the same start once per shrinkage strength and keeps the
// parameters of the strength with the lowest held-out loss.
struct ShrinkageChoice {
    double strength;
    TrainResult result;
    std::vector<double> validLosses;  // one per candidate, in order
};
ShrinkageChoice fitChoosingShrinkage(Params* params, std::vector<Sample>* train, const std::vector<Sample>& valid,
                                     TrainConfig config, const std::vector<double>& strengths);

// Small random weights for a network that is still all zero: with zero
// weights every gradient of its hidden layer vanishes.
void initNetworkIfZero(Params* params, int group, uint64_t seed);

}  // namespace tune
