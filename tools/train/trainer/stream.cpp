/*
 * Serves an epoch's filtered records in batches, in an order fixed by seed and epoch. streamSeek
 * comes first: it draws the shard order, cuts it into windows, loads the one holding the position
 * and starts loading the next on another thread. streamRead copies from the current window and
 * takes over the prefetched one when it runs out. The loading thread reads the stream through a
 * pointer, so its shards, order, windows, filters and seed must not change, nor the stream move,
 * during a load.
 */
#include "train/trainer/stream.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "train/trainer/random.h"

namespace {

bool fail(std::string* error, const std::string& why) {
    *error = why;
    return false;
}

// Runs on the caller's thread or a loading one, so it only reads the stream and hands any error
// back inside the result.
LoadedWindow loadWindow(const DataStream* s, uint64_t epoch, size_t index) {
    const StreamWindow& w = s->windows[index];
    LoadedWindow loaded;
    loaded.records.reserve(w.positions);
    for (size_t i = w.begin; i < w.end; i++)
        if (!loadShard(s->shards[s->order[i]], s->filters, &loaded.records, nullptr, &loaded.error)) return loaded;
    // Window starts were computed from the earlier counts; another number of records would shift
    // every later position.
    if (loaded.records.size() != w.positions) {
        loaded.error = "the shards changed while training";
        return loaded;
    }
    // The + 1 keeps window 0 off the counter 0, which epochShardOrder uses with the same seed and
    // epoch.
    TrainRandom random = trainRandom(s->seed, epoch, index + 1);
    shuffleWith(loaded.records.data(), loaded.records.size(), &random);
    return loaded;
}

void prefetch(DataStream* s) {
    // After the last window nothing is started and next stays empty, so streamRead tests for the
    // end before it calls get().
    if (s->window + 1 < s->windows.size())
        s->next = std::async(std::launch::async, loadWindow, s, s->epoch, s->window + 1);
}

}  // namespace

bool listShards(const std::vector<std::string>& paths, std::vector<std::string>* shards, std::string* error) {
    shards->clear();
    for (const std::string& path : paths) {
        std::error_code code;
        // The error_code form reports a failed lookup as a result instead of throwing.
        if (!std::filesystem::exists(path, code)) return fail(error, path + ": neither a shard nor a folder of shards");
        for (const std::string& shard : findShards(path)) shards->push_back(shard);
    }
    // unique drops only neighbouring duplicates, so the sort must come first. It also makes shard
    // indices, and with them the seeded orders, independent of the order of the paths.
    std::sort(shards->begin(), shards->end());
    shards->erase(std::unique(shards->begin(), shards->end()), shards->end());
    return true;
}

bool loadShard(const std::string& path, const TrainFilters& filters, std::vector<TrainingRecord>* kept,
               uint64_t* verdicts, std::string* error) {
    std::vector<TrainingRecord> records;
    if (!readShard(path, &records, error)) return false;
    for (const TrainingRecord& r : records) {
        const FilterVerdict verdict = filterRecord(r, filters);
        if (verdicts) verdicts[verdict]++;
        if (verdict == FILTER_KEEP) kept->push_back(r);
    }
    return true;
}

std::vector<size_t> heldOutShards(size_t count, double share, uint64_t seed) {
    if (count < 2 || share <= 0.0) return {};
    // 10 shards at 0.25 hold out 3, as 2.5 rounds up; at 0.01 the 0 is raised to 1. The upper
    // bound leaves at least one shard to train on.
    const size_t held = std::clamp<size_t>(size_t(std::llround(share * double(count))), 1, count - 1);
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; i++) order[i] = i;
    TrainRandom random = trainRandom(seed);
    shuffleWith(order.data(), count, &random);
    order.resize(held);
    std::sort(order.begin(), order.end());
    return order;
}

std::vector<size_t> epochShardOrder(size_t shards, uint64_t seed, uint64_t epoch) {
    std::vector<size_t> order(shards);
    for (size_t i = 0; i < shards; i++) order[i] = i;
    TrainRandom random = trainRandom(seed, epoch, 0);
    shuffleWith(order.data(), shards, &random);
    return order;
}

std::vector<StreamWindow> epochWindows(const std::vector<size_t>& order, const std::vector<uint64_t>& kept,
                                       uint64_t buffer) {
    std::vector<StreamWindow> windows;
    uint64_t first = 0;
    for (size_t i = 0; i < order.size();) {
        // Whole shards are added until buffer is reached. With buffer 100 and counts 60, 30, 50,
        // 20 the first window holds 140 positions and the second starts at 140 with 20. The w.end
        // == w.begin test takes one shard even for a buffer of 0, so the loop always advances.
        StreamWindow w{i, i, 0, first};
        while (w.end < order.size() && (w.positions < buffer || w.end == w.begin)) w.positions += kept[order[w.end++]];
        i = w.end;
        first += w.positions;
        // Shards at the end that keep nothing can form an empty window, which is left out.
        if (w.positions) windows.push_back(w);
    }
    return windows;
}

uint64_t streamPositions(const DataStream& s) {
    uint64_t total = 0;
    for (uint64_t k : s.kept) total += k;
    return total;
}

bool streamSeek(DataStream* s, uint64_t epoch, uint64_t position, std::string* error) {
    if (s->next.valid()) s->next.wait();  // a load in flight reads the old order
    s->next = {};
    s->epoch = epoch;
    s->order = epochShardOrder(s->shards.size(), s->seed, epoch);
    s->windows = epochWindows(s->order, s->kept, s->buffer);
    s->window = 0;
    // Passes the windows that end at or before position: with windows of 140 and 20, position 140
    // is offset 0 of the second.
    while (s->window < s->windows.size() && position >= s->windows[s->window].first + s->windows[s->window].positions)
        s->window++;
    s->current = {};
    s->offset = 0;
    // Exactly the epoch's end is a valid place, from which reads return no records.
    if (s->window == s->windows.size()) return position == streamPositions(*s) || fail(error, "past the epoch's end");
    s->current = loadWindow(s, epoch, s->window);
    if (!s->current.error.empty()) return fail(error, s->current.error);
    s->offset = size_t(position - s->windows[s->window].first);
    prefetch(s);
    return true;
}

bool streamRead(DataStream* s, size_t count, std::vector<TrainingRecord>* out, std::string* error) {
    out->clear();
    while (out->size() < count && s->window < s->windows.size()) {
        // A batch may span windows: this takes what the current one still has and the loop fetches
        // the rest.
        const size_t take = std::min(count - out->size(), s->current.records.size() - s->offset);
        out->insert(out->end(), s->current.records.begin() + long(s->offset),
                    s->current.records.begin() + long(s->offset + take));
        s->offset += take;
        // Records left over mean the batch is full.
        if (s->offset < s->current.records.size()) break;
        s->window++;
        s->offset = 0;
        // Releases the used window before the next is taken over and another load starts, which
        // keeps at most two in memory.
        s->current = {};
        if (s->window == s->windows.size()) break;
        // Waits if the load is still running, and empties next so that prefetch can fill it again.
        s->current = s->next.get();
        if (!s->current.error.empty()) return fail(error, s->current.error);
        prefetch(s);
    }
    return true;
}
