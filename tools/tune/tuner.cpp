// Fits the engine's tuned data to self-play positions and writes it back
// into the sources: first the piece-square tables, then the pawn-king
// network, then the rook-endgame network on rook endings, each with the
// others held fixed. Starts from the data the engine is built with.
//
// Every stage keeps rarely seen parameters near a prior (the provisional
// tables for the tables, the networks it starts from for the networks): an
// L2 pull whose strength the held-out loss chooses from a list, and a
// minimum number of positions below which a parameter stays at the prior.
//
//   build/tuner --data FILE [--data FILE ...] [--valid FILE ...] [--out-dir src/eval/classical/fitted]
//               [--threads N] [--seed S] [--lambda L | --lambda-scan] [--epochs-psqt E]
//               [--epochs-pk E] [--epochs-eg E] [--stages psqt,pk,eg]
//               [--net-rate R] [--net-decay D] [--score-scale F | --score-scale fit]
//               [--prior-tables FILE] [--shrink-psqt S,S,..] [--shrink-net S,S,..]
//               [--min-count N] [--tables-from-prior]
//   build/tuner --reset-networks pk,eg [--out-dir src/eval/classical/fitted]   (writes all-zero networks)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "uci/uci.h"
#include "tune/tune_data.h"
#include "tune/tune_prior.h"
#include "tune/tune_train.h"
#include "tune/tune_write.h"

using namespace tune;

namespace {

struct Options {
    std::vector<std::string> data, valid;  // valid: held-out files; without them blocks of data are held out
    std::string outDir = "src/eval/classical/fitted";
    int threads = int(std::max(1u, std::thread::hardware_concurrency()));
    uint64_t seed = 1;
    double lambda = -1;  // < 0: chosen by the scan
    int epochsPsqt = 60, epochsPk = 100, epochsEg = 100;
    std::string stages = "psqt,pk,eg";
    std::string resetNetworks;  // networks to write as all zero, instead of tuning
    double netRate = 0.005, netDecay = 0.0;
    double scoreScale = 1.0;  // < 0: fitted to the results
    std::string priorTables = "tools/tune/provisional_psqt_tables.cpp.in";
    std::vector<double> shrinkPsqt = {0, 1, 4, 16, 64}, shrinkNet = {0, 0.01, 0.1};
    int minCount = 20;
    bool tablesFromPrior = false;  // start the tables at the prior instead of the engine's
};

std::vector<double> parseList(const char* text) {
    std::vector<double> out;
    for (const char* at = text; *at;) {
        char* end = nullptr;
        double value = std::strtod(at, &end);
        if (end == at || value < 0) return {};
        out.push_back(value);
        at = *end == ',' ? end + 1 : end;
        if (*end && *end != ',') return {};
    }
    return out;
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

bool parseOptions(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (arg == "--lambda-scan") o->lambda = -1;
        else if (arg == "--tables-from-prior") o->tablesFromPrior = true;
        else if (!hasValue) return false;
        else if (arg == "--reset-networks") o->resetNetworks = argv[++i];
        else if (arg == "--data") o->data.push_back(argv[++i]);
        else if (arg == "--valid") o->valid.push_back(argv[++i]);
        else if (arg == "--prior-tables") o->priorTables = argv[++i];
        else if (arg == "--min-count") o->minCount = std::max(0, std::atoi(argv[++i]));
        else if (arg == "--shrink-psqt" || arg == "--shrink-net") {
            std::vector<double> list = parseList(argv[++i]);
            if (list.empty()) return false;
            (arg == "--shrink-psqt" ? o->shrinkPsqt : o->shrinkNet) = list;
        } else if (arg == "--out-dir") o->outDir = argv[++i];
        else if (arg == "--threads") o->threads = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--seed") o->seed = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--lambda") o->lambda = std::atof(argv[++i]);
        else if (arg == "--epochs-psqt") o->epochsPsqt = std::atoi(argv[++i]);
        else if (arg == "--epochs-pk") o->epochsPk = std::atoi(argv[++i]);
        else if (arg == "--epochs-eg") o->epochsEg = std::atoi(argv[++i]);
        else if (arg == "--stages") o->stages = argv[++i];
        else if (arg == "--net-rate") o->netRate = std::atof(argv[++i]);
        else if (arg == "--net-decay") o->netDecay = std::atof(argv[++i]);
        else if (arg == "--score-scale") {
            std::string value = argv[++i];
            o->scoreScale = value == "fit" ? -1.0 : std::atof(value.c_str());
            if (o->scoreScale == 0.0) return false;
        } else return false;
    }
    return !o->data.empty() || !o->resetNetworks.empty();
}

// Positions of one game are consecutive in the data files, so without
// held-out files validation takes whole blocks of them (every 20th block of
// 256), not scattered positions whose games the training set has seen.
void splitPositions(std::vector<Position>* all, std::vector<Position>* valid) {
    std::vector<Position> train;
    for (size_t i = 0; i < all->size(); i++) ((i / 256) % 20 == 7 ? *valid : train).push_back((*all)[i]);
    all->swap(train);
}

std::vector<Position> readAll(const std::vector<std::string>& paths) {
    std::vector<Position> positions;
    for (const std::string& path : paths) {
        std::vector<Position> part = readPositions(path);
        std::printf("%s: %zu positions\n", path.c_str(), part.size());
        positions.insert(positions.end(), part.begin(), part.end());
    }
    return positions;
}

const char* const PieceNames[6] = {"pawn", "knight", "bishop", "rook", "queen", "king"};

std::string squareName(int sq) { return {char('a' + sq % 8), char('1' + sq / 8)}; }

// Per table, the trainable entries with the fewest positions behind them, and
// every entry far from its table's mean.
void reportTables(const Params& params, const Params& prior, const std::vector<int>& counts) {
    for (int type = 0; type < 6; type++) {
        std::printf("psqt %s: fewest positions:", PieceNames[type]);
        for (EntryCount e : leastSeenEntries(counts, type, 4))
            std::printf(" %s %d S(%.0f, %.0f) prior S(%.0f, %.0f);", squareName(e.index % 64).c_str(), e.count,
                        params.v[PSQT_MG + e.index], params.v[PSQT_EG + e.index], prior.v[PSQT_MG + e.index],
                        prior.v[PSQT_EG + e.index]);
        std::printf("\n");
        for (int index : outlyingEntries(params, type, 250))
            std::printf("psqt %s %s: S(%.0f, %.0f), more than 250 from the table's mean, %d positions\n",
                        PieceNames[type], squareName(index % 64).c_str(), params.v[PSQT_MG + index],
                        params.v[PSQT_EG + index], counts[PSQT_MG + index]);
    }
}

std::vector<Sample> rookEndings(const std::vector<Sample>& samples) {
    std::vector<Sample> out;
    for (const Sample& s : samples)
        if (isRookEnding(s)) out.push_back(s);
    return out;
}

// Loss against the game results alone: comparable between lambdas.
double resultLoss(const Params& p, const std::vector<Sample>& set, double k, int threads) {
    return computeLoss(p, set, 0, set.size(), k, 1.0, threads, 0, nullptr);
}

TrainConfig stageConfig(const Options& o, int mask, int epochs, double rate, double k, double lambda) {
    TrainConfig config;
    config.mask = mask;
    config.epochs = epochs;
    config.learningRate = rate;
    config.k = k;
    config.lambda = lambda;
    config.threads = o.threads;
    config.seed = o.seed + mask;
    if (mask != GROUP_PSQT) config.weightDecay = o.netDecay;
    config.minCount = o.minCount;
    return config;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parseOptions(argc, argv, &o)) {
        std::fprintf(stderr,
                     "usage: tuner --data FILE [--data FILE ...] [--valid FILE ...] [--out-dir DIR] [--threads N]\n"
                     "             [--seed S] [--lambda L | --lambda-scan] [--epochs-psqt E] [--epochs-pk E]\n"
                     "             [--epochs-eg E] [--stages psqt,pk,eg] [--net-rate R] [--net-decay D]\n"
                     "             [--score-scale F|fit] [--prior-tables FILE|none] [--shrink-psqt S,S,..]\n"
                     "             [--shrink-net S,S,..] [--min-count N] [--tables-from-prior]\n"
                     "       tuner --reset-networks pk,eg [--out-dir DIR]\n");
        return 2;
    }
    initEngine();
    if (!o.resetNetworks.empty()) {
        // The untrained state of a network: all zero, adding nothing.
        Params zero;
        bool ok = true;
        if (o.resetNetworks.find("pk") != std::string::npos)
            ok &= writeTextFile(o.outDir + "/pkweights.cpp", pkSource(zero));
        if (o.resetNetworks.find("eg") != std::string::npos)
            ok &= writeTextFile(o.outDir + "/endgameweights.cpp", egSource(zero));
        return ok ? 0 : 1;
    }
    auto start = std::chrono::steady_clock::now();

    std::vector<Position> positions = readAll(o.data), heldOut = readAll(o.valid);
    if (o.valid.empty()) splitPositions(&positions, &heldOut);
    std::unordered_set<std::string> seen;
    size_t repeats = dropRepeatedPositions(&heldOut, &seen);
    repeats += dropRepeatedPositions(&positions, &seen);
    seen.clear();
    std::printf("repeated positions dropped: %zu\n", repeats);
    std::vector<Sample> train = makeSamples(positions, o.threads), valid = makeSamples(heldOut, o.threads);
    positions.clear();
    heldOut.clear();
    if (train.empty() || valid.empty()) {
        std::fprintf(stderr, "tuner: too few positions to hold out a validation set (%zu)\n", train.size());
        return 1;
    }
    Params params = engineParams();
    // The prior: the provisional tables, and the networks as they start.
    Params prior = params;
    if (o.priorTables != "none" && !readTableSource(o.priorTables, &prior)) {
        std::fprintf(stderr, "tuner: no tables in %s\n", o.priorTables.c_str());
        return 1;
    }
    if (o.tablesFromPrior) std::copy(prior.v.begin(), prior.v.begin() + PK_W, params.v.begin());
    const double k = fitScalingConstant(params, train, o.threads);
    std::printf("K = %.4f (result loss %.6f on validation)\n", k, resultLoss(params, valid, k, o.threads));
    // Scores from another engine's search need not share this evaluation's scale.
    double scoreScale = o.scoreScale < 0 ? fitScoreScale(train, k) : o.scoreScale;
    if (scoreScale != 1.0) {
        for (std::vector<Sample>* set : {&train, &valid})
            for (Sample& s : *set) s.score = float(s.score * scoreScale);
        std::printf("scores scaled by %.4f\n", scoreScale);
    }
    std::vector<Sample> rookTrain = rookEndings(train), rookValid = rookEndings(valid);
    const std::vector<int> counts = parameterCounts(train), rookCounts = parameterCounts(rookTrain);
    std::printf("samples: %zu train, %zu validation (rook endings %zu / %zu), %.1f s\n", train.size(), valid.size(),
                rookTrain.size(), rookValid.size(), seconds(start));

    double lambda = o.lambda;
    bool wantPsqt = o.stages.find("psqt") != std::string::npos;
    if (lambda < 0 && wantPsqt) {
        // Measured: the blend whose tables predict held-out game results best.
        double bestLoss = 1e9;
        for (double candidate : {0.0, 0.25, 0.5, 0.75, 1.0}) {
            Params trial = params;
            std::vector<Sample> shuffled = train;
            fitParams(&trial, &shuffled, valid,
                      stageConfig(o, GROUP_PSQT, std::max(1, o.epochsPsqt / 3), 1.0, k, candidate));
            double loss = resultLoss(trial, valid, k, o.threads);
            std::printf("lambda %.2f: validation result loss %.6f\n", candidate, loss);
            if (loss < bestLoss) bestLoss = loss, lambda = candidate;
        }
    }
    if (lambda < 0) lambda = 0.5;
    std::printf("lambda = %.2f\n", lambda);

    auto report = [&](const char* stage, const TrainResult& r, std::chrono::steady_clock::time_point since) {
        std::printf("%s: train loss %.6f, validation loss %.6f -> %.6f (best epoch %d), result loss %.6f, %.1f s\n",
                    stage, r.trainLoss, r.startValidLoss, r.validLoss, r.bestEpoch,
                    resultLoss(params, valid, k, o.threads), seconds(since));
        std::fflush(stdout);
    };

    // One stage: trained once per shrinkage strength, the held-out best kept.
    auto runStage = [&](const char* stage, std::vector<Sample>* set, const std::vector<Sample>& check,
                        TrainConfig config, const std::vector<int>& stageCounts, const std::vector<double>& strengths) {
        auto t = std::chrono::steady_clock::now();
        config.prior = &prior;
        config.counts = &stageCounts;
        ShrinkageChoice choice = fitChoosingShrinkage(&params, set, check, config, strengths);
        for (size_t i = 0; i < strengths.size() && strengths.size() > 1; i++)
            std::printf("%s: shrinkage %g: validation loss %.6f\n", stage, strengths[i], choice.validLosses[i]);
        std::printf("%s: shrinkage %g\n", stage, choice.strength);
        report(stage, choice.result, t);
    };

    if (wantPsqt) {
        runStage("psqt", &train, valid, stageConfig(o, GROUP_PSQT, o.epochsPsqt, 1.0, k, lambda), counts, o.shrinkPsqt);
        reportTables(params, prior, counts);
    }
    if (o.stages.find("pk") != std::string::npos) {
        initNetworkIfZero(&params, GROUP_PK, o.seed);
        runStage("pk", &train, valid, stageConfig(o, GROUP_PK, o.epochsPk, o.netRate, k, lambda), counts, o.shrinkNet);
    }
    if (o.stages.find("eg") != std::string::npos && !rookTrain.empty() && !rookValid.empty()) {
        initNetworkIfZero(&params, GROUP_EG, o.seed + 1);
        runStage("eg", &rookTrain, rookValid, stageConfig(o, GROUP_EG, o.epochsEg, o.netRate, k, lambda), rookCounts,
                 o.shrinkNet);
        std::printf("eg: rook-ending result loss %.6f\n", resultLoss(params, rookValid, k, o.threads));
    }

    Params written = asWritten(params);
    std::printf("written data: validation loss %.6f, result loss %.6f\n",
                computeLoss(written, valid, 0, valid.size(), k, lambda, o.threads, 0, nullptr),
                resultLoss(written, valid, k, o.threads));
    bool ok = writeTextFile(o.outDir + "/psqt_tables.cpp", psqtSource(written)) &&
              writeTextFile(o.outDir + "/pkweights.cpp", pkSource(written)) &&
              writeTextFile(o.outDir + "/endgameweights.cpp", egSource(written));
    std::printf("%s %s/{psqt_tables,pkweights,endgameweights}.cpp, total %.1f s\n", ok ? "wrote" : "could not write",
                o.outDir.c_str(), seconds(start));
    return ok ? 0 : 1;
}
