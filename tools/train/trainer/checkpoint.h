#pragma once
// A training run's whole state in one file, so a stopped run continues as if
// it had never stopped: the settings it was started with, the weights, Adam's
// moments and the position in the schedule and in the data. The data's order
// follows from the seed, the epoch and the position (nnue/stream.h), so the
// position stands for the random state too.
//
// File (little-endian): "TSCK", u32 version, u32 settings length, the
// settings text, the layout (u32 king buckets, u32 mirrored, u32 hidden, u32
// output buckets, u8 king bucket map[64], as in the network file), u32
// squared, u32 factorised, u64 step, u64 epoch, u64 step in the epoch, f64 the
// epoch's summed batch losses, u64 parameter count, f32 weights (the shared
// rows last), f64 first moments, f64 second moments, u64 FNV-1a checksum of
// everything before it.
#include <cstdint>
#include <string>
#include <vector>

#include "train/trainer/trainer.h"

struct TrainProgress {
    uint64_t step = 0;         // steps done in the run
    uint64_t epoch = 0;        // the epoch under way, from 0
    uint64_t stepInEpoch = 0;  // its steps done
    double epochLoss = 0.0;    // the sum of its steps' mean losses
};

struct TrainState {
    std::string settings;  // what shapes the result, as the run states it
    Model model;
    std::vector<double> first, second;
    TrainProgress progress;
};

std::vector<uint8_t> encodeState(const TrainState& state);
bool decodeState(const std::vector<uint8_t>& bytes, TrainState* state, std::string* error);

// Written through a temporary file and a rename: the path holds the previous state or this one.
bool saveState(const std::string& path, const TrainState& state, std::string* error);
bool loadState(const std::string& path, TrainState* state, std::string* error);
