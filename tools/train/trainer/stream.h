#pragma once
// The training data streamed from shards, shuffled as a whole by seed with
// bounded memory.
//
// Each epoch takes the shards in an order drawn from the seed and the epoch,
// cuts that order into windows of whole shards holding at least `buffer`
// positions (after the filters), and gives each window's positions in an
// order drawn from the seed, the epoch and the window. Every kept position
// comes once an epoch; two windows are in memory at most (the one being read
// and the next, loaded beside it). Positions of one game share a shard and so
// a window, where they are spread among those of many other games. Because the
// order follows from seed, epoch and position alone, a stream continues
// exactly from a position within an epoch.
#include <cstdint>
#include <future>
#include <string>
#include <vector>

#include "train/data/training_format.h"
#include "train/trainer/positions.h"

// Every shard the paths name (shard files, and folders searched as
// findShards does), sorted, each once. False when a path does not exist.
bool listShards(const std::vector<std::string>& paths, std::vector<std::string>* shards, std::string* error);

// The records of the shard that the filters keep, appended to kept; counts
// every verdict in verdicts[FILTER_VERDICTS] when that is non-null.
bool loadShard(const std::string& path, const TrainFilters& filters, std::vector<TrainingRecord>* kept,
               uint64_t* verdicts, std::string* error);

// The indices of count shards to hold out: share of them (at least one when
// share > 0 and there are two or more), drawn from seed.
std::vector<size_t> heldOutShards(size_t count, double share, uint64_t seed);

struct StreamWindow {
    size_t begin, end;   // into the epoch's shard order
    uint64_t positions;  // kept positions
    uint64_t first;      // the epoch's position where it starts
};

std::vector<size_t> epochShardOrder(size_t shards, uint64_t seed, uint64_t epoch);
std::vector<StreamWindow> epochWindows(const std::vector<size_t>& order, const std::vector<uint64_t>& kept,
                                       uint64_t buffer);

struct LoadedWindow {
    std::vector<TrainingRecord> records;
    std::string error;  // empty on success
};

struct DataStream {
    std::vector<std::string> shards;
    std::vector<uint64_t> kept;  // by shard, after the filters
    TrainFilters filters;
    uint64_t seed = 1, buffer = 1;

    uint64_t epoch = 0;
    std::vector<size_t> order;
    std::vector<StreamWindow> windows;
    size_t window = 0, offset = 0;  // the window in memory and the next position in it
    LoadedWindow current;
    std::future<LoadedWindow> next;  // the window after it, loading
};

// Positions in an epoch.
uint64_t streamPositions(const DataStream& stream);

// Places the stream at position of epoch (0 <= position <= the epoch's positions).
bool streamSeek(DataStream* stream, uint64_t epoch, uint64_t position, std::string* error);

// Replaces out with the next count positions of the epoch, fewer at its end.
bool streamRead(DataStream* stream, size_t count, std::vector<TrainingRecord>* out, std::string* error);
