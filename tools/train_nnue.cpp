// Trains the engine's network from self-play positions ("FEN | score |
// result", as build/datagen writes them) and writes the network file.
// Plain C++ on all given cores: no outside dependency, and the same seed,
// data and options give the same network whatever the number of threads
// (each batch is cut into a fixed number of slices summed in order).
//
//   build/train-nnue --data FILE [--data FILE ...] --out FILE [--hidden 256]
//                    [--activation screlu|crelu] [--epochs 10] [--lambda 1.0]
//                    [--rate 0.01] [--batch 16384] [--threads N] [--seed 1]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "nnue/trainer.h"

namespace {

struct Options {
    std::vector<std::string> data;
    std::string out;
    // hardware_concurrency() may return 0 when the count is unknown; parseOptions then refuses the
    // run unless --threads gives a number.
    int hidden = 256, epochs = 10, batch = 16384, threads = int(std::thread::hardware_concurrency());
    bool squared = true;
    double lambda = 1.0, rate = 0.01;
    uint64_t seed = 1;
};

// Fixed apart from the thread count because float sums depend on how they are grouped.
constexpr int SLICES = 16;

// Reads name and value in pairs. An unknown name, or an --activation value other than the two
// listed, falls through to the final return false.
bool parseOptions(int argc, char** argv, Options* o) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i], value = argv[i + 1];
        if (arg == "--data") o->data.push_back(value);
        else if (arg == "--out") o->out = value;
        else if (arg == "--hidden") o->hidden = std::atoi(value.c_str());
        else if (arg == "--activation" && (value == "screlu" || value == "crelu")) o->squared = value == "screlu";
        else if (arg == "--epochs") o->epochs = std::atoi(value.c_str());
        else if (arg == "--lambda") o->lambda = std::atof(value.c_str());
        else if (arg == "--rate") o->rate = std::atof(value.c_str());
        else if (arg == "--batch") o->batch = std::atoi(value.c_str());
        else if (arg == "--threads") o->threads = std::atoi(value.c_str());
        else if (arg == "--seed") o->seed = std::strtoull(value.c_str(), nullptr, 10);
        else return false;
    }
    // argc counts the program name, so whole pairs make it odd: two options with values give 5.
    // The loop skips a name left without its value, and this test catches it.
    return argc % 2 == 1 && !o->data.empty() && !o->out.empty() && o->hidden > 0 &&
           o->hidden % NNUE_HIDDEN_STEP == 0 && o->hidden <= NNUE_MAX_HIDDEN && o->batch >= SLICES && o->threads > 0 &&
           o->epochs >= 0;
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Loss (and, with gradients, the summed gradient) of positions split into
// SLICES parts, each part's share weighted by its size.
double parallelLoss(const Model& model, const TrainPosition* positions, size_t count, double lambda, int threads,
                    std::vector<std::vector<float>>* gradients) {
    // Each slice has its own slot here and its own gradient buffer, so the threads need no lock.
    std::vector<double> losses(SLICES, 0.0);
    auto work = [&](int first) {
        // With 4 threads, thread 1 takes slices 1, 5, 9 and 13. Threads beyond the sixteenth find
        // nothing to do.
        for (int s = first; s < SLICES; s += threads) {
            // The bounds meet without gaps: for 100 positions slice 0 is 0 to 5, slice 1 is 6 to
            // 11 and slice 15 is 93 to 99.
            const size_t begin = count * s / SLICES, end = count * (s + 1) / SLICES;
            // An empty slice keeps loss 0 and leaves its gradient buffer uncleared. Training never
            // gets here, since parseOptions demands a batch of at least SLICES.
            if (end == begin) continue;
            float* g = nullptr;
            if (gradients) {
                std::fill((*gradients)[s].begin(), (*gradients)[s].end(), 0.0f);
                g = (*gradients)[s].data();
            }
            // Multiplying by the slice's size turns its mean loss into a sum, which the division
            // by count at the end makes a mean over all positions.
            losses[s] = lossAndGradient(model, positions + begin, end - begin, lambda, g) * double(end - begin);
            if (g)  // each slice's gradient is of its mean loss: weight it to the batch's mean
                for (float& x : (*gradients)[s]) x *= float(double(end - begin) / double(count));
        }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; t++) pool.emplace_back(work, t);
    for (std::thread& t : pool) t.join();
    // Added in slice order after the join, so the order in which threads finish cannot change the
    // result.
    double total = 0.0;
    for (double l : losses) total += l;
    return total / double(count);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parseOptions(argc, argv, &o)) {
        std::fprintf(stderr, "usage: train-nnue --data FILE [--data FILE ...] --out FILE [--hidden 256]\n"
                             "       [--activation screlu|crelu] [--epochs 10] [--lambda 1.0] [--rate 0.01]\n"
                             "       [--batch 16384] [--threads N] [--seed 1]\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    std::vector<TrainPosition> positions;
    size_t rejected = 0;
    for (const std::string& path : o.data) {
        std::ifstream in(path);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            return 1;
        }
        std::string line;
        TrainPosition p;
        while (std::getline(in, line)) {
            if (parseTrainLine(line, &p)) positions.push_back(p);
            else rejected++;
        }
    }
    std::mt19937_64 rng(o.seed);
    // Shuffled before the split, so the held-out positions are drawn from all the files and not
    // just from the end of the last.
    std::shuffle(positions.begin(), positions.end(), rng);
    // One position in fifty, at most 100000: a million positions hold out 20000, ten million hold
    // out 100000.
    const size_t validation = std::min<size_t>(positions.size() / 50, 100000);
    const size_t training = positions.size() - validation;
    std::printf("positions: %zu training, %zu validation, %zu lines rejected (%.1f s)\n", training, validation,
                rejected, seconds(start));
    // Guarantees at least one batch per epoch, which the average training loss divides by.
    if (training < size_t(o.batch)) {
        std::fprintf(stderr, "fewer positions than one batch\n");
        return 1;
    }
    std::printf("network: %d -> 2 x %d (%s) -> 1, lambda %.2f, rate %g, batch %d, %d threads, seed %llu\n",
                NNUE_INPUTS, o.hidden, o.squared ? "screlu" : "crelu", o.lambda, o.rate, o.batch, o.threads,
                (unsigned long long)o.seed);

    Model model = makeModel(o.hidden, o.squared, o.seed);
    const size_t n = model.weights.size();
    // Every slice holds a gradient of the full parameter count, so memory grows with SLICES and
    // not with the threads.
    std::vector<std::vector<float>> gradients(SLICES, std::vector<float>(n));
    std::vector<double> first(n, 0.0), second(n, 0.0);
    const double beta1 = 0.9, beta2 = 0.999;
    long step = 0;
    // The held-out positions are the tail of the vector. The pointer stays valid because positions
    // is not resized after this.
    const TrainPosition* held = positions.data() + training;
    std::printf("epoch 0: validation loss %.6f\n", parallelLoss(model, held, validation, o.lambda, o.threads, nullptr));
    // With 10 epochs and rate 0.01, epoch 1 runs at 0.01 and epoch 10 at 0.001; a single epoch
    // keeps the full rate. With 0 epochs the loop is skipped and the initial network is written.
    for (int epoch = 1; epoch <= o.epochs; epoch++) {
        // Only the training part is shuffled, so no held-out position ever moves into it.
        std::shuffle(positions.begin(), positions.begin() + long(training), rng);
        // The rate falls to a tenth over the run.
        const double rate = o.rate * std::pow(0.1, double(epoch - 1) / std::max(1, o.epochs - 1));
        double trainLoss = 0.0;
        size_t batches = 0;
        // Whole batches only: 50000 positions in batches of 16384 make three steps and leave 848
        // out, usually different ones after the next shuffle.
        for (size_t b = 0; b + size_t(o.batch) <= training; b += size_t(o.batch), batches++) {
            trainLoss += parallelLoss(model, positions.data() + b, size_t(o.batch), o.lambda, o.threads, &gradients);
            step++;
            // Adam's correction for averages that start at zero: at step 1, c1 is 0.1 and first is
            // 0.1 * g, so the quotient is g itself. step therefore runs on across epochs.
            const double c1 = 1.0 - std::pow(beta1, double(step)), c2 = 1.0 - std::pow(beta2, double(step));
            for (size_t i = 0; i < n; i++) {
                double g = 0.0;
                // The slices are already weighted by their share, so their plain sum is the
                // gradient of the batch's mean loss.
                for (int s = 0; s < SLICES; s++) g += gradients[s][i];
                first[i] = beta1 * first[i] + (1 - beta1) * g;
                second[i] = beta2 * second[i] + (1 - beta2) * g * g;
                model.weights[i] -= float(rate * (first[i] / c1) / (std::sqrt(second[i] / c2) + 1e-8));
            }
            // Done after every step, so the next batch, the validation loss and the written
            // network all see clamped weights.
            clampModel(&model);
        }
        const double heldLoss = parallelLoss(model, held, validation, o.lambda, o.threads, nullptr);
        std::printf("epoch %d: rate %.6f training loss %.6f validation loss %.6f (%.1f s)\n", epoch, rate,
                    trainLoss / double(batches), heldLoss, seconds(start));
        std::fflush(stdout);
    }
    const std::vector<uint8_t> bytes = quantise(model);
    std::FILE* out = std::fopen(o.out.c_str(), "wb");
    // fclose is checked too, because buffered bytes may only reach the disk then and a full disk
    // can show up that late.
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "cannot write %s\n", o.out.c_str());
        return 1;
    }
    std::printf("wrote %s (%zu bytes, %.1f s)\n", o.out.c_str(), bytes.size(), seconds(start));
    return 0;
}
