/*
 * Computes a step's learning rate from its arguments alone, the cosine or drop curve first and the
 * warm-up factor on top, so a resumed run needs only its step number.
 */
#include "train/trainer/schedule.h"

#include <algorithm>
#include <cmath>

double learningRate(const Schedule& s, uint64_t step, uint64_t totalSteps, uint64_t stepsPerEpoch) {
    double rate = s.rate;
    if (s.kind == SCHEDULE_COSINE) {
        // Dividing by totalSteps - 1 makes the last step land on finalShare.
        const double progress = totalSteps > 1 ? double(step) / double(totalSteps - 1) : 0.0;
        const double pi = 3.14159265358979323846;
        rate *= s.finalShare + (1.0 - s.finalShare) * 0.5 * (1.0 + std::cos(pi * std::min(progress, 1.0)));
    } else {
        const double epochs = double(step) / double(std::max<uint64_t>(stepsPerEpoch, 1));
        rate *= std::pow(s.dropFactor, std::floor(epochs / s.dropEvery));
    }
    // With 100 warm-up steps, step 50 gets 0.55 of the curve's rate.
    if (step < s.warmupSteps) rate *= 0.1 + 0.9 * double(step) / double(s.warmupSteps);
    return rate;
}
