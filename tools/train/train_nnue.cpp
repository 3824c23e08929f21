// Trains the engine's network from binary training shards (tools/train/data; text
// data converts with `build/training-data convert`) and writes the network
// file. Plain C++ on the given threads; see tools/train/trainer/training_run.h for
// the run and docs/nnue.md for the options' use.
//
//   build/train-nnue --data PATH [--data PATH ...] --out FILE [--state FILE]
//       [--hidden 256] [--king-buckets none|4|8|16] [--mirror] [--output-buckets 1] [--factorise]
//       [--activation screlu|crelu] [--epochs 10] [--batch 16384] [--threads N]
//       [--lambda 1.0] [--scale 400] [--rate 0.01] [--schedule cosine|step] [--final-share 0.1]
//       [--drop-every 4] [--drop-factor 0.3] [--warmup STEPS]
//       [--skip-in-check] [--skip-tactical] [--max-score CP] [--skip-plies N]
//       [--holdout PATH ...] [--holdout-share 0.02] [--holdout-max 200000] [--holdout-seed 1]
//       [--buffer 4000000] [--save-every 1000] [--stop-after STEPS] [--plain-loops] [--seed 1]
//
// PATH is a shard or a folder searched for shards. With --state the run
// saves its whole state there every --save-every steps, after every epoch
// and on SIGINT or SIGTERM; started again with the same options it continues
// from that state. Exit status 0 done, 3 stopped with the state saved, 1
// failed, 2 bad options.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "train/trainer/king_buckets.h"
#include "train/trainer/training_run.h"

namespace {

void requestStop(int) { TrainStopRequested = 1; }

bool endsWith(const std::string& s, const char* tail) {
    const std::string t = tail;
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

bool parseOptions(int argc, char** argv, TrainOptions* o) {
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        if (arg == "--skip-in-check") o->filters.skipInCheck = true;
        else if (arg == "--skip-tactical") o->filters.skipTactical = true;
        else if (arg == "--plain-loops") o->plainLoops = true;
        else if (arg == "--mirror") o->mirrored = true;
        else if (arg == "--factorise") o->factorise = true;
        else if (i + 1 >= argc) return false;
        else {
            const std::string value = argv[++i];
            const char* v = value.c_str();
            if (arg == "--data") o->data.push_back(value);
            else if (arg == "--holdout") o->holdout.push_back(value);
            else if (arg == "--out") o->out = value;
            else if (arg == "--state") o->state = value;
            else if (arg == "--hidden") o->hidden = std::atoi(v);
            else if (arg == "--king-buckets" && findKingBucketMap(value)) o->kingBuckets = value;
            else if (arg == "--output-buckets") o->outputBuckets = std::atoi(v);
            else if (arg == "--activation" && (value == "screlu" || value == "crelu")) o->squared = value == "screlu";
            else if (arg == "--epochs") o->epochs = std::atoi(v);
            else if (arg == "--batch") o->batch = size_t(std::strtoull(v, nullptr, 10));
            else if (arg == "--threads") o->threads = std::atoi(v);
            else if (arg == "--lambda") o->lambda = std::atof(v);
            else if (arg == "--scale") o->scale = std::atoi(v);
            else if (arg == "--rate") o->schedule.rate = std::atof(v);
            else if (arg == "--schedule" && (value == "cosine" || value == "step"))
                o->schedule.kind = value == "cosine" ? SCHEDULE_COSINE : SCHEDULE_STEP;
            else if (arg == "--final-share") o->schedule.finalShare = std::atof(v);
            else if (arg == "--drop-every") o->schedule.dropEvery = std::atof(v);
            else if (arg == "--drop-factor") o->schedule.dropFactor = std::atof(v);
            else if (arg == "--warmup") o->schedule.warmupSteps = std::strtoull(v, nullptr, 10);
            else if (arg == "--max-score") o->filters.maxScore = std::atoi(v);
            else if (arg == "--skip-plies") o->filters.skipPlies = std::atoi(v);
            else if (arg == "--holdout-share") o->holdoutShare = std::atof(v);
            else if (arg == "--holdout-max") o->holdoutMax = std::strtoull(v, nullptr, 10);
            else if (arg == "--holdout-seed") o->holdoutSeed = std::strtoull(v, nullptr, 10);
            else if (arg == "--buffer") o->buffer = std::strtoull(v, nullptr, 10);
            else if (arg == "--save-every") o->saveEvery = std::strtoull(v, nullptr, 10);
            else if (arg == "--stop-after") o->stopAfter = std::strtoull(v, nullptr, 10);
            else if (arg == "--seed") o->seed = std::strtoull(v, nullptr, 10);
            else return false;
        }
    }
    return !o->data.empty() && !o->out.empty() && o->outputBuckets >= 1 &&
           o->outputBuckets <= NNUE_MAX_OUTPUT_BUCKETS && o->batch > 0 && o->threads > 0 && o->epochs >= 0 &&
           o->lambda >= 0.0 && o->lambda <= 1.0 && o->scale > 0 && o->scale <= NNUE_MAX_OUTPUT_SCALE &&
           o->schedule.rate > 0.0 && o->schedule.dropEvery > 0.0 && o->holdoutShare >= 0.0 && o->holdoutShare < 1.0;
}

}  // namespace

int main(int argc, char** argv) {
    TrainOptions o;
    o.threads = int(std::max(1u, std::thread::hardware_concurrency()));
    if (!parseOptions(argc, argv, &o)) {
        std::fprintf(stderr,
                     "usage: train-nnue --data PATH [--data PATH ...] --out FILE [--state FILE]\n"
                     "  [--hidden 256] [--king-buckets %s] [--mirror] [--output-buckets 1 to %d] [--factorise]\n"
                     "  [--activation screlu|crelu] [--epochs 10] [--batch 16384] [--threads N]\n"
                     "  [--lambda 1.0] [--scale 400] [--rate 0.01] [--schedule cosine|step] [--final-share 0.1]\n"
                     "  [--drop-every 4] [--drop-factor 0.3] [--warmup STEPS]\n"
                     "  [--skip-in-check] [--skip-tactical] [--max-score CP] [--skip-plies N]\n"
                     "  [--holdout PATH ...] [--holdout-share 0.02] [--holdout-max 200000] [--holdout-seed 1]\n"
                     "  [--buffer 4000000] [--save-every 1000] [--stop-after STEPS] [--plain-loops] [--seed 1]\n",
                     kingBucketMapNames().c_str(), NNUE_MAX_OUTPUT_BUCKETS);
        return 2;
    }
    for (const std::string& path : o.data)
        if (endsWith(path, ".txt")) {
            std::fprintf(stderr, "%s: text data; convert it first: build/training-data convert --out-dir DIR %s\n",
                         path.c_str(), path.c_str());
            return 2;
        }
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);  // a log reader (tee) gone on Ctrl-C must not kill the run before it saves
#endif
    std::string error;
    const TrainOutcome outcome = runTraining(o, stdout, &error);
    if (outcome == TRAIN_FAILED) std::fprintf(stderr, "train-nnue: %s\n", error.c_str());
    return outcome == TRAIN_DONE ? 0 : outcome == TRAIN_STOPPED ? 3 : 1;
}
