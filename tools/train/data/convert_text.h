#pragma once
// Text training data ("FEN | score | result", score and result from White's
// view) to binary shards.
#include <cstdint>
#include <string>
#include <vector>

struct ConversionCounts {
    uint64_t lines;
    uint64_t skipped;  // malformed lines or illegal positions
    uint64_t shards;
};

// Writes the positions of inputs, in order, to shards of at most perShard
// positions in folder (shard-NNNNNN.tstd) with a manifest naming each input
// and its counts. Refuses a folder that already holds a manifest. False with
// the reason in error when an input cannot be read or a shard written.
bool convertTextFiles(const std::vector<std::string>& inputs, const std::string& folder, uint64_t perShard,
                      ConversionCounts* counts, std::string* error);
