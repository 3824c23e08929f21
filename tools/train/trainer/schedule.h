#pragma once
// The learning rate over a run: a linear warm-up, then a cosine fall to a
// share of the peak, or drops by a factor every few epochs.
#include <cstdint>

enum ScheduleKind { SCHEDULE_COSINE, SCHEDULE_STEP };

struct Schedule {
    ScheduleKind kind = SCHEDULE_COSINE;
    double rate = 0.01;        // the peak
    double finalShare = 0.1;   // cosine: the last step's rate over the peak
    double dropEvery = 4.0;    // step: epochs between drops
    double dropFactor = 0.3;   // step: the rate's factor at each drop
    uint64_t warmupSteps = 0;  // the rate rises linearly from a tenth of the peak over these
};

// The rate of step (counted from 0) of a run of totalSteps, stepsPerEpoch a pass.
double learningRate(const Schedule& schedule, uint64_t step, uint64_t totalSteps, uint64_t stepsPerEpoch);
