/*
 * Trains the network with Adam over shuffled shards, and can stop and continue from a state file.
 * runTraining checks the layout, plans the data, loads or creates the state, then steps through
 * the epochs. In each step the pool's threads fill their own gradient buffers, then each updates
 * its own slice of the parameters. TrainState carries the weights, the moments and the progress
 * counters, so saving it between steps is enough to continue. The settings text must be built
 * after planData, because it includes the shard names and kept counts that a resumed run has to
 * match.
 */
#include "train/trainer/training_run.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <filesystem>
#include <utility>

#include "train/trainer/checkpoint.h"
#include "train/trainer/king_buckets.h"
#include "train/trainer/stream.h"
#include "train/trainer/worker_pool.h"

// The type may be written from a signal handler. The flag is only polled, after each step and at
// each epoch's end, so a stop takes effect once the running step is complete. Nothing here clears
// it.
volatile std::sig_atomic_t TrainStopRequested = 0;

namespace {

constexpr double BETA1 = 0.9, BETA2 = 0.999, EPSILON = 1e-8;

// Filled by planData. In the stream, shards and kept run in parallel: kept[i] is what the filters
// leave of shards[i]. The sum of kept sets the steps in an epoch.
struct DataPlan {
    DataStream stream;                // the training shards
    std::vector<TrainPosition> held;  // the held-out positions
    // Counts by filter verdict, from the training shards only: the held-out shards are loaded with
    // a null counter.
    uint64_t verdicts[FILTER_VERDICTS] = {};
    uint64_t positions = 0;  // kept training positions an epoch
};

// Returns false so that a bool function can set the message and leave in one statement; error must
// not be null.
bool fail(std::string* error, const std::string& why) {
    *error = why;
    return false;
}

// A null log makes the run silent. The flush lets a redirected log show progress while training
// goes on.
void say(std::FILE* log, const char* format, ...) {
    if (!log) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(log, format, args);
    va_end(args);
    std::fflush(log);
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Thread part's share [first, second) of count positions.
std::pair<size_t, size_t> positionRange(size_t count, int part, int parts) {
    // Multiplying before dividing makes one part's end the next part's start, with no gap or
    // overlap. For 10 positions and 4 parts the ranges are [0, 2), [2, 5), [5, 7) and [7, 10).
    return {count * size_t(part) / size_t(parts), count * size_t(part + 1) / size_t(parts)};
}

// The parameter range [begin, end) of part index of parts, on 16-float boundaries.
size_t rangeStart(size_t size, int part, int parts) {
    // Rounding down to a multiple of 16 keeps the threads' slices on vector boundaries. With size
    // 100 and 3 parts the raw starts 0, 33 and 66 become 0, 32 and 64.
    return std::min(size, (size * size_t(part) / size_t(parts)) & ~size_t(15));
}
// The last part runs to size itself, so it takes what rounding leaves over: [64, 100) in the
// example of size 100 and 3 parts. With a small size the earlier parts can be empty, as when 10
// parameters go to 2 threads and the second takes them all.
size_t rangeEnd(size_t size, int part, int parts) {
    return part + 1 == parts ? size : rangeStart(size, part + 1, parts);
}

// Finds the shards, splits off the held-out ones, counts what the filters
// keep of every training shard (one thread a shard) and reads the held-out positions.
bool planData(const TrainOptions& o, WorkerPool* pool, DataPlan* plan, std::FILE* log, std::string* error) {
    std::vector<std::string> all, held;
    if (!listShards(o.data, &all, error)) return false;
    if (!o.holdout.empty() && !listShards(o.holdout, &held, error)) return false;
    std::vector<std::string>& training = plan->stream.shards;
    if (o.holdout.empty()) {
        // The loop below walks chosen once beside i, so the indices must be in ascending order;
        // one out of order would leave its shard, and those after it, in training.
        const std::vector<size_t> chosen = heldOutShards(all.size(), o.holdoutShare, o.holdoutSeed);
        for (size_t i = 0, c = 0; i < all.size(); i++) {
            if (c < chosen.size() && chosen[c] == i) held.push_back(all[i]), c++;
            else training.push_back(all[i]);
        }
    } else {
        // A shard found in both lists is kept out of training, so the validation loss is measured
        // on shards the model doesn't learn from. The search needs held sorted, and it matches
        // whole path strings.
        for (const std::string& shard : all)
            if (!std::binary_search(held.begin(), held.end(), shard)) training.push_back(shard);
    }
    if (training.empty()) return fail(error, "no training shards");

    std::vector<uint64_t>& kept = plan->stream.kept;
    kept.assign(training.size(), 0);
    // Each thread has its own counters and error text, and each kept[i] is written by one thread,
    // so the pass needs no lock.
    std::vector<std::vector<uint64_t>> verdicts(size_t(pool->size()), std::vector<uint64_t>(FILTER_VERDICTS, 0));
    std::vector<std::string> errors(size_t(pool->size()));
    pool->run([&](int t) {
        std::vector<TrainingRecord> records;
        // Thread t takes every size-th shard from t on: of 3 threads, thread 1 reads shards 1, 4,
        // 7 and so on. It stops at its own first error while the others carry on.
        for (size_t i = size_t(t); i < training.size() && errors[size_t(t)].empty(); i += size_t(pool->size())) {
            records.clear();
            if (loadShard(training[i], o.filters, &records, verdicts[size_t(t)].data(), &errors[size_t(t)]))
                kept[i] = records.size();
        }
    });
    // Errors are looked at in thread order, so when several threads fail the lowest-numbered one's
    // message is reported.
    for (const std::string& e : errors)
        if (!e.empty()) return fail(error, e);
    for (const std::vector<uint64_t>& v : verdicts)
        for (int k = 0; k < FILTER_VERDICTS; k++) plan->verdicts[k] += v[size_t(k)];
    for (uint64_t k : kept) plan->positions += k;

    // Whole shards are read until the limit is reached, then the excess is cut. With a limit of
    // 1000 and shards that keep 700 each, two are read and the last 400 records dropped.
    std::vector<TrainingRecord> records;
    for (size_t i = 0; i < held.size() && records.size() < o.holdoutMax; i++)
        if (!loadShard(held[i], o.filters, &records, nullptr, error)) return false;
    records.resize(std::min<size_t>(records.size(), o.holdoutMax));
    for (const TrainingRecord& r : records) plan->held.push_back(positionFromRecord(r));

    const uint64_t* v = plan->verdicts;
    say(log,
        "data: %zu training shards, %llu positions kept (dropped: %llu in check, %llu tactical, %llu score, "
        "%llu early plies); %zu held-out shards, %zu positions evaluated\n",
        training.size(), (unsigned long long)plan->positions, (unsigned long long)v[FILTER_IN_CHECK],
        (unsigned long long)v[FILTER_TACTICAL], (unsigned long long)v[FILTER_SCORE], (unsigned long long)v[FILTER_PLY],
        held.size(), plan->held.size());
    return true;
}

// The options and data that shape the network, as text; the thread count
// last. (The plain and AVX2 loops give the same network, so either may resume.)
std::string settingsOf(const TrainOptions& o, const DataPlan& plan) {
    // The hash of no bytes is the starting value, and each entry continues from the one before, so
    // the order of the shards counts too. Only the file name goes in, not its directory, so data
    // moved elsewhere still matches; a changed kept count does not.
    uint64_t names = fnv1a64(nullptr, 0);
    for (size_t i = 0; i < plan.stream.shards.size(); i++) {
        const std::string entry = std::filesystem::path(plan.stream.shards[i]).filename().string() + ' ' +
                                  std::to_string(plan.stream.kept[i]) + '\n';
        names = fnv1a64(reinterpret_cast<const uint8_t*>(entry.data()), entry.size(), names);
    }
    const Schedule& s = o.schedule;
    const TrainFilters& f = o.filters;
    char text[1024];
    // This text is compared for equality on resuming, so a change to its wording or order makes
    // existing state files mismatch. %.17g gives enough digits to tell any two different doubles
    // apart. Options that only steer saving and stopping are left out and may change between
    // sessions. The thread count must stay last, since withoutThreads cuts there.
    std::snprintf(text, sizeof text,
                  "hidden %d king-buckets %s mirror %d output-buckets %d factorise %d activation %s epochs %d "
                  "batch %zu lambda %.17g scale %d seed %llu buffer %llu schedule %s rate %.17g final-share %.17g "
                  "drop-every %.17g drop-factor %.17g warmup %llu skip-in-check %d skip-tactical %d max-score %d "
                  "skip-plies %d shards %zu positions %llu names %016llx threads %d",
                  o.hidden, o.kingBuckets.c_str(), o.mirrored, o.outputBuckets, o.factorise,
                  o.squared ? "screlu" : "crelu", o.epochs, o.batch, o.lambda, o.scale, (unsigned long long)o.seed,
                  (unsigned long long)o.buffer, s.kind == SCHEDULE_COSINE ? "cosine" : "step", s.rate, s.finalShare,
                  s.dropEvery, s.dropFactor, (unsigned long long)s.warmupSteps, f.skipInCheck, f.skipTactical,
                  f.maxScore, f.skipPlies, plan.stream.shards.size(), (unsigned long long)plan.positions,
                  (unsigned long long)names, o.threads);
    return text;
}

// Cuts at the last " threads ", so "seed 1 threads 8" and "seed 1 threads 4" compare equal. Text
// without that word is returned whole.
std::string withoutThreads(const std::string& settings) { return settings.substr(0, settings.rfind(" threads ")); }

// The network's shape the options ask for.
bool layoutOf(const TrainOptions& o, NnueLayout* layout, std::string* error) {
    if (!hiddenSizeAllowed(o.hidden))
        return fail(error, "the hidden size must be a multiple of " + std::to_string(NNUE_HIDDEN_STEP) + " up to " +
                               std::to_string(NNUE_MAX_HIDDEN));
    const KingBucketMap* map = findKingBucketMap(o.kingBuckets);
    if (!map) return fail(error, "no king bucket map named " + o.kingBuckets + " (" + kingBucketMapNames() + ")");
    if (o.outputBuckets < 1 || o.outputBuckets > NNUE_MAX_OUTPUT_BUCKETS)
        return fail(error, "the output buckets must be 1 to " + std::to_string(NNUE_MAX_OUTPUT_BUCKETS));
    if (o.factorise && map->buckets == 1)
        return fail(error, "--factorise shares rows between king buckets: it needs --king-buckets other than none");
    *layout = makeLayout(*map, o.mirrored, o.hidden, o.outputBuckets);
    return true;
}

// With no output path this succeeds without writing anything.
bool writeNetwork(const TrainOptions& o, const Model& model, std::string* error) {
    return o.out.empty() || writeFileAtomically(o.out, quantise(model), error);
}

// The run's moving parts: the model, Adam's moments, one gradient buffer a thread.
struct Trainer {
    // The three references must outlive the Trainer. runTraining initialises it as an aggregate,
    // so the order of the fields matters there.
    const TrainOptions& options;
    const VectorOps& ops;
    WorkerPool& pool;
    TrainState state;
    // Each buffer is as long as the weights, shared rows included, so memory grows with the thread
    // count. addLossAndGradient adds to what is there, which is why the buffers must be zero when
    // a step begins.
    std::vector<std::vector<float>> gradients;                   // by thread, zero between steps
    std::vector<std::vector<TrainPosition>> positions, grouped;  // by thread: its share of the batch
    std::vector<std::vector<uint64_t>> keys;
    std::vector<double> losses;
};

// The summed squared errors of positions, one range a thread, summed in thread order.
double heldOutLoss(Trainer* t, const std::vector<TrainPosition>& held) {
    // An empty set gives 0 instead of a division by zero. The threads reuse t->losses, so a step's
    // losses must have been summed before this is called. The null gradient leaves the training
    // buffers untouched.
    if (held.empty()) return 0.0;
    const int threads = t->pool.size();
    t->pool.run([&](int i) {
        const auto [begin, end] = positionRange(held.size(), i, threads);
        t->losses[size_t(i)] = addLossAndGradient(t->state.model, held.data() + begin, end - begin, t->options.lambda,
                                                  held.size(), nullptr, t->ops);
    });
    double total = 0.0;
    for (double l : t->losses) total += l;
    return total / double(held.size());
}

// Adam's update of the parameters [begin, end): their gradient summed over
// the threads' buffers in thread order, the buffers zeroed for the next step.
// A block at a time, buffer by buffer, so the loops run on whole vectors.
constexpr size_t UPDATE_BLOCK = 1024;

// The range must hold at most UPDATE_BLOCK parameters, the size of g on the stack. c1 and c2 are
// Adam's bias corrections for this step, the same for all blocks.
void updateBlock(Trainer* t, size_t begin, size_t end, double rate, double c1, double c2) {
    const size_t size = end - begin;
    float g[UPDATE_BLOCK];
    for (size_t u = 0; u < t->gradients.size(); u++) {
        float* buffer = t->gradients[u].data() + begin;
        // The first buffer is copied because g starts uninitialised; the others are added to it.
        if (u == 0) std::copy(buffer, buffer + size, g);
        else
            for (size_t k = 0; k < size; k++) g[k] += buffer[k];
        std::fill(buffer, buffer + size, 0.0f);
    }
    double* m = t->state.first.data() + begin;
    double* v = t->state.second.data() + begin;
    float* w = t->state.model.weights.data() + begin;
    // The moments are kept in double, the weights in float. On the first step with g = 0.5, m is
    // 0.05 and m / c1 = 0.05 / 0.1 = 0.5; v is 0.00025 and v / c2 = 0.25, whose root is 0.5. The
    // weight therefore moves by almost exactly rate, whatever the gradient's size. EPSILON keeps a
    // parameter that has had no gradient from dividing 0 by 0.
    for (size_t k = 0; k < size; k++) {
        m[k] = BETA1 * m[k] + (1.0 - BETA1) * g[k];
        v[k] = BETA2 * v[k] + (1.0 - BETA2) * double(g[k]) * g[k];
        w[k] -= float(rate * (m[k] / c1) / (std::sqrt(v[k] / c2) + EPSILON));
    }
}

// One step on a batch; returns its mean loss.
double trainStep(Trainer* t, const std::vector<TrainingRecord>& batch, double rate) {
    // Runs as separate passes over the pool: gradients, then update and clamp, then the folded
    // clamp when factorised. Each pass needs the whole of the one before, because an updating
    // thread reads its slice from the buffers of all threads.
    const int threads = t->pool.size();
    Model& model = t->state.model;
    const double lambda = t->options.lambda;
    t->pool.run([&](int i) {
        const auto [begin, end] = positionRange(batch.size(), i, threads);
        std::vector<TrainPosition>& mine = t->positions[size_t(i)];
        mine.clear();
        for (size_t n = begin; n < end; n++) mine.push_back(positionFromRecord(batch[n]));
        if (model.layout.kingBuckets > 1)
            groupByKingBuckets(model.layout, &mine, &t->keys[size_t(i)], &t->grouped[size_t(i)]);
        // The divisor is the whole batch's size, not this thread's share, so the buffers simply
        // add up to the gradient of the batch mean.
        t->losses[size_t(i)] = addLossAndGradient(model, mine.data(), mine.size(), lambda, batch.size(),
                                                  t->gradients[size_t(i)].data(), t->ops);
    });
    // The caller advances progress.step after this returns, so the step under way is one more.
    // Without the 1 the first step would have c1 and c2 of zero and divide by them.
    const double step = double(t->state.progress.step + 1);
    const double c1 = 1.0 - std::pow(BETA1, step), c2 = 1.0 - std::pow(BETA2, step);
    const size_t n = model.weights.size();
    t->pool.run([&](int i) {
        const size_t begin = rangeStart(n, i, threads), end = rangeEnd(n, i, threads);
        for (size_t first = begin; first < end; first += UPDATE_BLOCK)
            updateBlock(t, first, std::min(end, first + UPDATE_BLOCK), rate, c1, c2);
        clampParameters(&model, begin, end);
    });
    // The bucket rows once every shared row is final.
    if (model.factorised)
        t->pool.run([&](int i) {
            // A bucket row's bound depends on its shared row, which lies past the file's
            // parameters and so may belong to another thread's slice in the update pass. This pass
            // divides only the input rows among the threads.
            const size_t rows = model.featureBias();
            clampFoldedRows(&model, rangeStart(rows, i, threads), rangeEnd(rows, i, threads));
        });
    double total = 0.0;
    for (double l : t->losses) total += l;
    return total / double(batch.size());
}

// The state to continue from: the one in the state file when there is one, else a fresh model.
bool startState(const TrainOptions& o, const NnueLayout& layout, const std::string& settings, TrainState* state,
                std::FILE* log, std::string* error) {
    // Refuses a state file that doesn't fit the options instead of starting afresh over it. Layout
    // and factorising are compared before the full settings text, so those mismatches get a more
    // specific message.
    std::error_code code;
    if (!o.state.empty() && std::filesystem::exists(o.state, code)) {
        if (!loadState(o.state, state, error)) return false;
        if (!sameLayout(state->model.layout, layout))
            return fail(error, o.state + " holds a network of another layout (" + describeLayout(state->model.layout) +
                                   "; asked: " + describeLayout(layout) + "): name another --state file for a new run");
        if (state->model.factorised != o.factorise)
            return fail(error, o.state + " holds a run " + (o.factorise ? "without" : "with") +
                                   " --factorise: name another --state file for a new run");
        if (withoutThreads(state->settings) != withoutThreads(settings))
            return fail(error,
                        o.state + " belongs to another run:\n  saved:  " + state->settings + "\n  asked:  " + settings);
        // Only the thread count can differ at this point. It decides how a batch is split and in
        // what order floats are summed, so rounding differs and the weights drift apart.
        if (state->settings != settings)
            say(log,
                "warning: the run began with another thread count, so its network will differ from an "
                "uninterrupted run's\n");
        say(log, "resuming %s at step %llu (epoch %llu, its step %llu)\n", o.state.c_str(),
            (unsigned long long)state->progress.step, (unsigned long long)state->progress.epoch + 1,
            (unsigned long long)state->progress.stepInEpoch);
        // Later saves carry the present thread count, so the next resume is compared with this
        // session's.
        state->settings = settings;
        state->model.scale = o.scale;  // the settings agree on it
        return true;
    }
    state->settings = settings;
    state->model = makeModel(layout, o.squared, o.seed, o.factorise);
    state->model.scale = o.scale;
    // One pair of moments for each weight, shared rows included. Zero moments go with step 0,
    // which the bias correction assumes.
    state->first.assign(state->model.weights.size(), 0.0);
    state->second.assign(state->model.weights.size(), 0.0);
    state->progress = TrainProgress{};
    return true;
}

void sayStopped(const TrainOptions& o, std::FILE* log, const char* unit, uint64_t count) {
    const unsigned long long n = count;
    if (o.state.empty()) say(log, "stopped after %s %llu; nothing saved (no --state)\n", unit, n);
    else say(log, "stopped after %s %llu; the same command continues from %s\n", unit, n, o.state.c_str());
}

// Without a state path this reports success and writes nothing, so callers need no check of their
// own.
bool save(const TrainOptions& o, const TrainState& state, std::string* error) {
    return o.state.empty() || saveState(o.state, state, error);
}

}  // namespace

TrainOutcome runTraining(const TrainOptions& o, std::FILE* log, std::string* error) {
    const auto start = std::chrono::steady_clock::now();
    NnueLayout layout;
    if (!layoutOf(o, &layout, error)) return TRAIN_FAILED;
    WorkerPool pool(std::max(1, o.threads));
    DataPlan plan;
    plan.stream.filters = o.filters;
    plan.stream.seed = o.seed;
    plan.stream.buffer = std::max<uint64_t>(o.buffer, 1);
    if (!planData(o, &pool, &plan, log, error)) return TRAIN_FAILED;
    if (plan.positions == 0) {
        *error = "the filters keep no training position";
        return TRAIN_FAILED;
    }
    const VectorOps& ops = o.plainLoops ? plainVectorOps() : bestVectorOps();
    Trainer t{o, ops, pool, {}, {}, {}, {}, {}, {}};
    if (!startState(o, layout, settingsOf(o, plan), &t.state, log, error)) return TRAIN_FAILED;
    // A reference into the state, so the counters advanced below are the ones save writes.
    TrainProgress& progress = t.state.progress;
    // Taken after startState, since the count depends on the model and its shared rows.
    const size_t n = t.state.model.weights.size();
    t.gradients.assign(size_t(pool.size()), std::vector<float>(n, 0.0f));
    t.positions.resize(size_t(pool.size()));
    t.grouped.resize(size_t(pool.size()));
    t.keys.resize(size_t(pool.size()));
    t.losses.assign(size_t(pool.size()), 0.0);

    // Rounds up, so a short last batch is still a step: 1000 positions in batches of 300 make 4
    // steps, the last of 100.
    const uint64_t stepsPerEpoch = (plan.positions + o.batch - 1) / o.batch;
    const uint64_t totalSteps = stepsPerEpoch * uint64_t(o.epochs);
    say(log,
        "network: %s (king buckets %s%s), %s, lambda %.2f, scale %d, batch %zu, %llu steps an epoch, %d threads, "
        "%s loops, seed %llu (%.1f s)\n",
        describeLayout(layout).c_str(), o.kingBuckets.c_str(), o.factorise ? ", factorised" : "",
        o.squared ? "screlu" : "crelu", o.lambda, o.scale, o.batch, (unsigned long long)stepsPerEpoch, pool.size(),
        ops.name, (unsigned long long)o.seed, seconds(start));
    if (plan.held.empty()) say(log, "warning: no held-out positions (one shard, or --holdout-share 0)\n");
    else if (progress.step == 0) say(log, "epoch 0: validation loss %.6f\n", heldOutLoss(&t, plan.held));

    std::vector<TrainingRecord> batch;
    uint64_t stepsThisRun = 0;
    while (progress.epoch < uint64_t(o.epochs)) {
        // Positions the stream at the batch after the last finished one. Resuming at step 3 of an
        // epoch with batches of 300 skips 900 positions; a new epoch starts at 0.
        if (!streamSeek(&plan.stream, progress.epoch, progress.stepInEpoch * o.batch, error)) return TRAIN_FAILED;
        const auto epochStart = std::chrono::steady_clock::now();
        uint64_t samples = 0;
        while (progress.stepInEpoch < stepsPerEpoch) {
            if (!streamRead(&plan.stream, o.batch, &batch, error)) return TRAIN_FAILED;
            // The rate is taken for the step's zero-based number, before the counters move on.
            const double rate = learningRate(o.schedule, progress.step, totalSteps, stepsPerEpoch);
            // The running sum is part of the saved progress, so an epoch's mean loss also covers
            // the steps done before a resume.
            progress.epochLoss += trainStep(&t, batch, rate);
            progress.step++, progress.stepInEpoch++, stepsThisRun++;
            samples += batch.size();
            // stopAfter counts steps since the run began, not since this session started. The test
            // comes after the step, so a session that enters this loop does at least one.
            const bool stop = TrainStopRequested || (o.stopAfter && progress.step >= o.stopAfter);
            if (stop && !o.saveAtStop) return TRAIN_STOPPED;
            // The epoch's last step is left out here: the save after the epoch covers it, once the
            // counters are reset and the network is written.
            if (progress.stepInEpoch < stepsPerEpoch && (stop || (o.saveEvery && progress.step % o.saveEvery == 0)) &&
                !save(o, t.state, error))
                return TRAIN_FAILED;
            if (stop && progress.stepInEpoch < stepsPerEpoch) {
                sayStopped(o, log, "step", progress.step);
                return TRAIN_STOPPED;
            }
        }
        const double elapsed = seconds(epochStart);
        // The step counter has already moved on, so step - 1 gives the rate the last batch used.
        const double rate = learningRate(o.schedule, progress.step - 1, totalSteps, stepsPerEpoch);
        char held[64] = "";
        if (!plan.held.empty()) std::snprintf(held, sizeof held, " validation loss %.6f", heldOutLoss(&t, plan.held));
        // The training loss is the mean of the batch losses, each measured before its own update,
        // and a short last batch weighs as much as a full one. The speed covers only this
        // session's part of the epoch, while the printed seconds run from the start of the
        // session.
        say(log, "epoch %llu: rate %.6f training loss %.6f%s (%.1f s; %.0f samples/s, %.0f a thread)\n",
            (unsigned long long)progress.epoch + 1, rate, progress.epochLoss / double(stepsPerEpoch), held,
            seconds(start), double(samples) / elapsed, double(samples) / elapsed / pool.size());
        // Must come before the save, so that the state resumes at the start of the next epoch and
        // not at the end of this one.
        progress.epoch++, progress.stepInEpoch = 0, progress.epochLoss = 0.0;
        if (!writeNetwork(o, t.state.model, error) || !save(o, t.state, error)) return TRAIN_FAILED;
        const bool stop = TrainStopRequested || (o.stopAfter && progress.step >= o.stopAfter);
        // A stop requested during the last epoch falls through, as the run is complete and there
        // is nothing to continue.
        if (stop && progress.epoch < uint64_t(o.epochs)) {
            sayStopped(o, log, "epoch", progress.epoch);
            return TRAIN_STOPPED;
        }
    }
    // Needed when a resumed state has already finished its epochs: the loop doesn't run then, and
    // this is the only write.
    if (!writeNetwork(o, t.state.model, error)) return TRAIN_FAILED;
    say(log, "wrote %s (%.1f s)\n", o.out.c_str(), seconds(start));
    return TRAIN_DONE;
}
