#pragma once
// Generation runs that write training shards: shard n of a run is made from
// the run's seed and n alone, so a stopped run continues after its last
// complete shard and a lost shard can be made again byte for byte.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "train/data/selfplay.h"
#include "train/data/training_format.h"

struct ShardRunConfig {
    uint64_t seed = 1;
    NodeBudget budget = {5000, 20000};
    int gamesPerShard = 250;
    int randomPlies = 8;  // each opening plays this many or one more
    double frcShare = 0.12;
    int openingLimit = 1000;                  // an opening scored beyond this is replaced
    NodeBudget openingBudget = {1000, 4000};  // the search that scores it
    std::vector<std::string> openings, frc;   // positions as FEN, each one boardFromFEN reads
};

// Plays shard index of the run; returns its records and sets games.
std::vector<TrainingRecord> generateShard(SearchThread* threads, const ShardRunConfig& config, uint64_t index,
                                          uint64_t* games);

// The folder of a run within the data folder.
std::string runFolder(const std::string& dataDir, uint64_t seed);

// Makes shards in folder until it holds target of them, continuing from its
// manifest ("manifest.txt") when there is one and its settings equal these.
// Leftover temporary files are removed first. Progress goes to stderr.
// False with the reason in error when the folder cannot be used or written.
bool runShards(const ShardRunConfig& config, const std::vector<std::pair<std::string, std::string>>& settings,
               const std::string& folder, uint64_t target, std::string* error);
