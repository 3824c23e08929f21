#pragma once
// One training run from shards to the network file: the data counted and
// held out, the steps on all threads, the state saved now and then, the
// held-out loss after every epoch.
//
// A step's batch is cut into one fixed range per thread; each thread adds its
// range's gradient into a buffer of its own, and the buffers are summed in
// thread order, each thread taking a fixed range of the parameters for the
// sum and Adam's update. So for a seed, data and thread count the network is
// the same bits whatever the threads' timing, and a run stopped and resumed
// from its state ends with the same network as one never stopped.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "train/trainer/positions.h"
#include "train/trainer/schedule.h"

struct TrainOptions {
    std::vector<std::string> data;     // shards or folders of them
    std::vector<std::string> holdout;  // held-out shards; when empty, holdoutShare of data's shards
    std::string out;                   // the network file, rewritten after every epoch
    std::string state;                 // the run's state; a run finding one there continues it
    int hidden = 256;
    std::string kingBuckets = "none";  // a map of nnue/king_buckets.h
    bool mirrored = false;
    int outputBuckets = 1;
    bool factorise = false;  // shared rows for every king bucket while training (nnue/trainer.h)
    bool squared = true;
    int epochs = 10;
    size_t batch = 16384;
    int threads = 1;
    double lambda = 1.0;
    int scale = NNUE_OUTPUT_SCALE;  // centipawns of the sigmoid's unit, for the scores and the network
    Schedule schedule;
    TrainFilters filters;
    uint64_t seed = 1;
    uint64_t holdoutSeed = 1;  // the held-out shards do not depend on the run's seed
    double holdoutShare = 0.02;
    uint64_t holdoutMax = 200000;  // held-out positions evaluated
    uint64_t buffer = 4000000;     // positions of a shuffle window
    uint64_t saveEvery = 1000;     // steps between saved states
    uint64_t stopAfter = 0;        // stop once the run has done this many steps (0: never)
    bool saveAtStop = true;        // false stops as a killed process does, nothing saved
    bool plainLoops = false;       // the plain loops even where AVX2 runs
};

enum TrainOutcome { TRAIN_DONE, TRAIN_STOPPED, TRAIN_FAILED };

// Set from a signal handler: the run finishes its step, saves and stops.
extern volatile std::sig_atomic_t TrainStopRequested;

TrainOutcome runTraining(const TrainOptions& options, std::FILE* log, std::string* error);
