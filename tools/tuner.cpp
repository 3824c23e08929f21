// Fits the engine's tuned data to self-play positions and writes it back
// into the sources: first the piece-square tables, then the pawn-king
// network, then the rook-endgame network on rook endings, each with the
// others held fixed. Starts from the data the engine is built with.
//
//   build/tuner --data FILE [--data FILE ...] [--out-dir src/eval] [--threads N]
//               [--seed S] [--lambda L | --lambda-scan] [--epochs-psqt E]
//               [--epochs-pk E] [--epochs-eg E] [--stages psqt,pk,eg]
//               [--net-rate R] [--net-decay D] [--score-scale F | --score-scale fit]
//   build/tuner --reset-networks pk,eg [--out-dir src/eval]   (writes all-zero networks)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tune/tune_data.h"
#include "tune/tune_train.h"
#include "tune/tune_write.h"
#include "uci/uci.h"

using namespace tune;

namespace {

// Settings from the command line, with defaults that run all three stages. Negative lambda and
// scoreScale are markers for values that main works out from the data.
struct Options {
    std::vector<std::string> data;
    std::string outDir = "src/eval";
    // hardware_concurrency may return 0 when the count is unknown, so at least one thread is used.
    int threads = int(std::max(1u, std::thread::hardware_concurrency()));
    uint64_t seed = 1;
    double lambda = -1;  // < 0: chosen by the scan
    int epochsPsqt = 60, epochsPk = 100, epochsEg = 100;
    std::string stages = "psqt,pk,eg";
    std::string resetNetworks;  // networks to write as all zero, instead of tuning
    double netRate = 0.005, netDecay = 0.0;
    double scoreScale = 1.0;  // < 0: fitted to the results
};

// Uses the steady clock, so a change of the system time during a long run does not distort the
// figures.
double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Returns false on an unknown option, a missing value or when there is neither data nor a network
// to reset; main then prints the usage.
bool parseOptions(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        // Tested before the missing-value check because it is the one option that takes no value
        // and may stand last.
        if (arg == "--lambda-scan") o->lambda = -1;
        else if (!hasValue) return false;
        else if (arg == "--reset-networks") o->resetNetworks = argv[++i];
        else if (arg == "--data") o->data.push_back(argv[++i]);
        else if (arg == "--out-dir") o->outDir = argv[++i];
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
            // A negative number selects fitting just as "fit" does. Text that is not a number
            // becomes 0 in atof and is refused below.
            o->scoreScale = value == "fit" ? -1.0 : std::atof(value.c_str());
            if (o->scoreScale == 0.0) return false;
        }
        else return false;
    }
    return !o->data.empty() || !o->resetNetworks.empty();
}

// Positions of one game are consecutive in the data files, so validation
// takes whole blocks of them (every 20th block of 256), not scattered
// positions whose games the training set has seen.
void splitSamples(const std::vector<Sample>& all, std::vector<Sample>* train, std::vector<Sample>* valid) {
    // Block 7 covers samples 1792 to 2047 and the next validation block is 27. With 1792 samples
    // or fewer the validation set stays empty and main gives up.
    for (size_t i = 0; i < all.size(); i++) ((i / 256) % 20 == 7 ? valid : train)->push_back(all[i]);
}

// Filters a set that is already split, so rook endings held out for validation never reach the
// rook training set.
std::vector<Sample> rookEndings(const std::vector<Sample>& samples) {
    std::vector<Sample> out;
    for (const Sample& s : samples)
        if (isRookEnding(s)) out.push_back(s);
    return out;
}

// Loss against the game results alone: comparable between lambdas.
double resultLoss(const Params& p, const std::vector<Sample>& set, double k, int threads) {
    // The 1.0 is the lambda argument: full weight on the game result and none on the search score.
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
    // Adding the mask gives each parameter group its own seed while a run stays tied to the one
    // --seed value.
    config.seed = o.seed + mask;
    // Weight decay applies to the networks only; the piece-square tables keep the TrainConfig
    // default.
    if (mask != GROUP_PSQT) config.weightDecay = o.netDecay;
    return config;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parseOptions(argc, argv, &o)) {
        std::fprintf(stderr,
                     "usage: tuner --data FILE [--data FILE ...] [--out-dir DIR] [--threads N] [--seed S]\n"
                     "             [--lambda L | --lambda-scan] [--epochs-psqt E] [--epochs-pk E] [--epochs-eg E]\n"
                     "             [--stages psqt,pk,eg] [--net-rate R] [--net-decay D] [--score-scale F|fit]\n"
                     "       tuner --reset-networks pk,eg [--out-dir DIR]\n");
        return 2;
    }
    initEngine();
    // A reset ends the run here, so data and stages given with it are ignored and the piece-square
    // tables are not written.
    if (!o.resetNetworks.empty()) {
        // The untrained state of a network: all zero, adding nothing.
        Params zero;
        // With &= the second network is still written when the first fails, and the exit code
        // reports either failure.
        bool ok = true;
        if (o.resetNetworks.find("pk") != std::string::npos)
            ok &= writeTextFile(o.outDir + "/pkweights.cpp", pkSource(zero));
        if (o.resetNetworks.find("eg") != std::string::npos)
            ok &= writeTextFile(o.outDir + "/endgameweights.cpp", egSource(zero));
        return ok ? 0 : 1;
    }
    auto start = std::chrono::steady_clock::now();

    std::vector<Position> positions;
    // Files are joined in command-line order. The split goes by index, so changing that order
    // changes which positions are held out.
    for (const std::string& path : o.data) {
        std::vector<Position> part = readPositions(path);
        std::printf("%s: %zu positions\n", path.c_str(), part.size());
        positions.insert(positions.end(), part.begin(), part.end());
    }
    std::vector<Sample> train, valid;
    splitSamples(makeSamples(positions, o.threads), &train, &valid);
    positions.clear();
    // Training needs the first set and the stage reports and lambda scan need the second, so
    // neither may be empty.
    if (train.empty() || valid.empty()) {
        std::fprintf(stderr, "tuner: too few positions to hold out a validation set (%zu)\n", train.size());
        return 1;
    }

    Params params = engineParams();
    // Fitted once, on training data and the engine's current parameters, then held constant so
    // that losses before and after each stage can be compared.
    const double k = fitScalingConstant(params, train, o.threads);
    std::printf("K = %.4f (result loss %.6f on validation)\n", k, resultLoss(params, valid, k, o.threads));
    // Scores from another engine's search need not share this evaluation's scale.
    double scoreScale = o.scoreScale < 0 ? fitScoreScale(train, k) : o.scoreScale;
    if (scoreScale != 1.0) {
        // Both sets get the same factor, so training and validation aim at the same targets. With
        // 0.8, a score of 200 becomes 160.
        for (std::vector<Sample>* set : {&train, &valid})
            for (Sample& s : *set) s.score = float(s.score * scoreScale);
        std::printf("scores scaled by %.4f\n", scoreScale);
    }
    // These are copies, so they must be taken after the scores are scaled or the rook stage would
    // train on the old scale.
    std::vector<Sample> rookTrain = rookEndings(train), rookValid = rookEndings(valid);
    std::printf("samples: %zu train, %zu validation (rook endings %zu / %zu), %.1f s\n", train.size(), valid.size(),
                rookTrain.size(), rookValid.size(), seconds(start));

    double lambda = o.lambda;
    bool wantPsqt = o.stages.find("psqt") != std::string::npos;
    // The scan trains piece-square tables, so it runs only when that stage is wanted and no lambda
    // was given.
    if (lambda < 0 && wantPsqt) {
        // Measured: the blend whose tables predict held-out game results best.
        double bestLoss = 1e9;
        for (double candidate : {0.0, 0.25, 0.5, 0.75, 1.0}) {
            // Each candidate starts from the same parameters and the same sample order, as
            // fitParams gets copies here; otherwise later candidates would build on earlier ones.
            Params trial = params;
            std::vector<Sample> shuffled = train;
            fitParams(&trial, &shuffled, valid,
                  stageConfig(o, GROUP_PSQT, std::max(1, o.epochsPsqt / 3), 1.0, k, candidate));
            // Judged by result loss because the blended loss has different targets for each lambda
            // and could not be compared.
            double loss = resultLoss(trial, valid, k, o.threads);
            std::printf("lambda %.2f: validation result loss %.6f\n", candidate, loss);
            if (loss < bestLoss) bestLoss = loss, lambda = candidate;
        }
    }
    // Reached with a negative value when the scan was skipped because the psqt stage is not
    // selected.
    if (lambda < 0) lambda = 0.5;
    std::printf("lambda = %.2f\n", lambda);

    // Captures params by reference. The fitParams argument is evaluated before the body runs, so
    // the result loss printed here is that of the newly trained parameters.
    auto report = [&](const char* stage, const TrainResult& r, std::chrono::steady_clock::time_point since) {
        std::printf("%s: train loss %.6f, validation loss %.6f -> %.6f (best epoch %d), result loss %.6f, %.1f s\n",
                    stage, r.trainLoss, r.startValidLoss, r.validLoss, r.bestEpoch,
                    resultLoss(params, valid, k, o.threads), seconds(since));
        std::fflush(stdout);
    };

    if (wantPsqt) {
        auto t = std::chrono::steady_clock::now();
        report("psqt", fitParams(&params, &train, valid, stageConfig(o, GROUP_PSQT, o.epochsPsqt, 1.0, k, lambda)), t);
    }
    // Works on params as the psqt stage left them, so the network learns on top of the new tables.
    if (o.stages.find("pk") != std::string::npos) {
        auto t = std::chrono::steady_clock::now();
        // Gives an all-zero network, such as --reset-networks writes, seeded starting values
        // before training.
        initNetworkIfZero(&params, GROUP_PK, o.seed);
        report("pk", fitParams(&params, &train, valid, stageConfig(o, GROUP_PK, o.epochsPk, o.netRate, k, lambda)), t);
    }
    // Without rook endings in both sets the stage is skipped and the network keeps its present
    // values.
    if (o.stages.find("eg") != std::string::npos && !rookTrain.empty() && !rookValid.empty()) {
        auto t = std::chrono::steady_clock::now();
        initNetworkIfZero(&params, GROUP_EG, o.seed + 1);
        TrainResult r = fitParams(&params, &rookTrain, rookValid, stageConfig(o, GROUP_EG, o.epochsEg, o.netRate, k, lambda));
        report("eg", r, t);
        // The report above covers the whole validation set, where rook endings are only a part, so
        // their own loss is printed as well.
        std::printf("eg: rook-ending result loss %.6f\n", resultLoss(params, rookValid, k, o.threads));
    }

    // The losses are measured again on the parameters in the form the sources will hold, so any
    // difference from the trained ones shows before they are used.
    Params written = asWritten(params);
    std::printf("written data: validation loss %.6f, result loss %.6f\n",
                computeLoss(written, valid, 0, valid.size(), k, lambda, o.threads, 0, nullptr),
                resultLoss(written, valid, k, o.threads));
    // All three files are written whichever stages ran; a skipped group goes out with the values
    // it started from. The chain stops at the first file that fails.
    bool ok = writeTextFile(o.outDir + "/psqt_tables.cpp", psqtSource(written)) &&
              writeTextFile(o.outDir + "/pkweights.cpp", pkSource(written)) &&
              writeTextFile(o.outDir + "/endgameweights.cpp", egSource(written));
    std::printf("%s %s/{psqt_tables,pkweights,endgameweights}.cpp, total %.1f s\n", ok ? "wrote" : "could not write",
                o.outDir.c_str(), seconds(start));
    return ok ? 0 : 1;
}
