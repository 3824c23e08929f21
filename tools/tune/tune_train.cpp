/*
 * Fits the parameters of the chosen groups with Adam and returns those that did best on the
 * held-out samples. One fit freezes rarely seen parameters at the prior, then in each epoch
 * shuffles, steps through the batches and measures the validation loss. A wrapper repeats the fit
 * from one starting point for several shrinkage strengths and keeps the winner. A network that is
 * all zero needs its random start before the fit.
 */
#include "tune/tune_train.h"

#include "tune/tune_prior.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

namespace tune {

TrainResult fitParams(Params* params, std::vector<Sample>* samples, const std::vector<Sample>& valid,
                      const TrainConfig& config) {
    std::vector<uint8_t> trainable = trainableMask(config.mask);
    if (config.prior && config.counts)
        for (int i = 0; i < PARAM_COUNT; i++)
            if (trainable[i] && (*config.counts)[i] < config.minCount) {
                // With minCount 20, a parameter seen 19 times goes back to the prior before the
                // first loss is taken; one seen 20 times trains.
                trainable[i] = 0;
                params->v[i] = config.prior->v[i];
            }
    std::vector<double> m(PARAM_COUNT, 0.0), v(PARAM_COUNT, 0.0), grad;
    const double beta1 = 0.9, beta2 = 0.999, epsilon = 1e-8;
    std::mt19937_64 rng(config.seed);
    const std::vector<Sample>& check = valid.empty() ? *samples : valid;
    auto lossOf = [&](const Params& p, const std::vector<Sample>& set) {
        // Mask 0 without a gradient only evaluates. The shrinkage penalty stays out, so these
        // losses can be compared across strengths.
        return computeLoss(p, set, 0, set.size(), config.k, config.lambda, config.threads, 0, nullptr);
    };

    // Epoch 0 is the state before training: if no epoch beats it, that state is what the caller
    // gets.
    TrainResult result{lossOf(*params, *samples), lossOf(*params, check), 0, 0};
    result.startValidLoss = result.validLoss;
    Params best = *params;
    long step = 0;
    for (int epoch = 1; epoch <= config.epochs; epoch++) {
        std::shuffle(samples->begin(), samples->end(), rng);
        double progress = config.epochs > 1 ? double(epoch - 1) / (config.epochs - 1) : 0.0;
        // With 5 epochs the factors are 1, 0.7625, 0.525, 0.2875 and 0.05.
        double rate = config.learningRate * (1.0 - 0.95 * progress);
        // A batch of zero would never advance begin; the last batch may be shorter than the rest.
        for (size_t begin = 0; begin < samples->size(); begin += config.batch) {
            size_t end = std::min(samples->size(), begin + config.batch);
            computeLoss(*params, *samples, begin, end, config.k, config.lambda, config.threads, config.mask, &grad);
            // The penalty is divided by the size of the whole set, not of the batch, to match a
            // batch loss that is a mean.
            if (config.prior)
                shrinkagePenalty(*params, *config.prior, config.shrinkage, samples->size(), config.mask, &grad);
            step++;
            // Makes up for m and v starting at zero: at step 1, c1 = 0.1 and c2 = 0.001, so the
            // ratio is about the gradient's sign and a parameter moves by about rate.
            const double c1 = 1.0 - std::pow(beta1, double(step)), c2 = 1.0 - std::pow(beta2, double(step));
            for (int i = 0; i < PARAM_COUNT; i++) {
                if (!trainable[i]) continue;
                m[i] = beta1 * m[i] + (1 - beta1) * grad[i];
                v[i] = beta2 * v[i] + (1 - beta2) * grad[i] * grad[i];
                params->v[i] -=
                    float(rate * ((m[i] / c1) / (std::sqrt(v[i] / c2) + epsilon) + config.weightDecay * params->v[i]));
            }
        }
        double validLoss = lossOf(*params, check);
        if (config.verbose) std::printf("  epoch %3d  rate %.4f  valid loss %.6f\n", epoch, rate, validLoss);
        if (validLoss < result.validLoss) {
            result.validLoss = validLoss;
            result.bestEpoch = epoch;
            best = *params;
        }
    }
    *params = best;
    result.trainLoss = lossOf(*params, *samples);
    return result;
}

ShrinkageChoice fitChoosingShrinkage(Params* params, std::vector<Sample>* train, const std::vector<Sample>& valid,
                                     TrainConfig config, const std::vector<double>& strengths) {
    const Params start = *params;
    ShrinkageChoice choice{config.shrinkage, {}, {}};
    if (strengths.empty()) {
        choice.result = fitParams(params, train, valid, config);
        choice.validLosses.push_back(choice.result.validLoss);
        return choice;
    }
    Params best = start;
    for (double strength : strengths) {
        Params trial = start;
        config.shrinkage = strength;
        // Each run restarts from the same seed but finds train in the order the previous run left
        // it.
        TrainResult r = fitParams(&trial, train, valid, config);
        choice.validLosses.push_back(r.validLoss);
        // The first candidate is taken outright, because choice.result starts with a loss of 0
        // that no fit could beat. On a tie the earlier strength stays.
        if (choice.validLosses.size() == 1 || r.validLoss < choice.result.validLoss) {
            choice.strength = strength;
            choice.result = r;
            best = trial;
        }
    }
    *params = best;
    return choice;
}

void initNetworkIfZero(Params* params, int group, uint64_t seed) {
    int from = group == GROUP_PK ? PK_W : EG_W;
    int to = group == GROUP_PK ? PK_OB + PK_OUT : EG_OB + 1;
    // A single non-zero value leaves the whole network as it is.
    for (int i = from; i < to; i++)
        if (params->v[i] != 0.0f) return;
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<float> uniform(-0.25f, 0.25f);
    int biases = group == GROUP_PK ? PK_B : EG_B;
    int outputBiases = group == GROUP_PK ? PK_OB : EG_OB;
    // Input and output weights are drawn; the hidden and output biases stay zero.
    for (int i = from; i < to; i++)
        if (!(i >= biases && i < biases + (group == GROUP_PK ? PK_HID : EG_HID)) && i < outputBiases)
            params->v[i] = uniform(rng);
}

}  // namespace tune
