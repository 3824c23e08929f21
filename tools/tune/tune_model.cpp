/*
 * Evaluates samples with a given parameter vector, measures how far the predicted results are from
 * their targets, and derives the gradient for training. computeLoss splits the samples over
 * threads; for each one forward computes the evaluation and leaves its activations for backward,
 * which adds that sample's share of the gradient. The two fitting functions search for one scale
 * factor by evaluating a loss repeatedly. trainableMask tells which parameters may move; the
 * gradient itself does not leave out the fixed table entries.
 */
#include "tune/tune_model.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace tune {

namespace {

// Hidden sums and rectified outputs of both networks for one sample.
struct Activations {
    float pkHidden[PK_HID];
    float egHidden[EG_HID];
    double pkOut[PK_OUT];
    double egOut;
};

// Network inputs are either on or off, so a hidden sum is the bias plus the weight rows of the
// active inputs, without a full matrix product. egHidden stays unset when the sample has no
// rook-endgame inputs; backward makes the same egCount test before reading it.
double forward(const float* p, const Sample& s, Activations* a) {
    double mg = s.fixedMg, eg = s.fixedEg;
    for (int i = 0; i < s.psqtCount; i++) {
        int f = s.psqt[i];
        // Undoes the signed encoding: 13 adds entry 12, and -13 subtracts it.
        if (f > 0) mg += p[PSQT_MG + f - 1], eg += p[PSQT_EG + f - 1];
        else mg -= p[PSQT_MG - f - 1], eg -= p[PSQT_EG - f - 1];
    }

    for (int j = 0; j < PK_HID; j++) a->pkHidden[j] = p[PK_B + j];
    for (int i = 0; i < s.pkCount; i++) {
        const float* row = p + PK_W + s.pk[i] * PK_HID;
        for (int j = 0; j < PK_HID; j++) a->pkHidden[j] += row[j];
    }
    for (int k = 0; k < PK_OUT; k++) {
        double out = p[PK_OB + k];
        for (int j = 0; j < PK_HID; j++)
            if (a->pkHidden[j] > 0) out += a->pkHidden[j] * p[PK_OW + k * PK_HID + j];
        a->pkOut[k] = out;
    }
    mg += a->pkOut[0];
    eg += a->pkOut[1];

    a->egOut = 0;
    if (s.egCount) {
        for (int j = 0; j < EG_HID; j++) a->egHidden[j] = p[EG_B + j];
        for (int i = 0; i < s.egCount; i++) {
            const float* row = p + EG_W + s.eg[i] * EG_HID;
            for (int j = 0; j < EG_HID; j++) a->egHidden[j] += row[j];
        }
        double out = p[EG_OB];
        for (int j = 0; j < EG_HID; j++)
            if (a->egHidden[j] > 0) out += a->egHidden[j] * p[EG_OW + j];
        a->egOut = out;
        eg += out;
    }
    return s.mgWeight * mg + s.egWeight * eg + s.tempo;
}

// Adds d(eval)/d(param) * g for the groups in mask.
void backward(const float* p, const Sample& s, const Activations& a, double g, int mask, double* grad) {
    // The activations must come from forward with the same parameters and sample. The evaluation
    // is a weighted sum of mg and eg, so the chain rule scales g by each weight: g = 0.01 with
    // mgWeight 0.75 gives gMg = 0.0075, and a Black piece adds -0.0075 to its midgame entry.
    const double gMg = g * s.mgWeight, gEg = g * s.egWeight;
    if (mask & GROUP_PSQT)
        for (int i = 0; i < s.psqtCount; i++) {
            int f = s.psqt[i];
            int index = (f > 0 ? f : -f) - 1;
            double sign = f > 0 ? 1.0 : -1.0;
            grad[PSQT_MG + index] += sign * gMg;
            grad[PSQT_EG + index] += sign * gEg;
        }

    if (mask & GROUP_PK) {
        // Output 0 feeds mg and output 1 feeds eg, in the order forward adds them.
        const double gOut[PK_OUT] = {gMg, gEg};
        double gHidden[PK_HID];
        for (int k = 0; k < PK_OUT; k++) grad[PK_OB + k] += gOut[k];
        for (int j = 0; j < PK_HID; j++) {
            // Cleared before the test because the input loop below reads all hidden units. A unit
            // that is not positive was cut off in forward and passes no gradient to its weights or
            // bias.
            gHidden[j] = 0;
            if (a.pkHidden[j] <= 0) continue;
            for (int k = 0; k < PK_OUT; k++) {
                grad[PK_OW + k * PK_HID + j] += gOut[k] * a.pkHidden[j];
                gHidden[j] += gOut[k] * p[PK_OW + k * PK_HID + j];
            }
            grad[PK_B + j] += gHidden[j];
        }
        for (int i = 0; i < s.pkCount; i++) {
            double* row = grad + PK_W + s.pk[i] * PK_HID;
            for (int j = 0; j < PK_HID; j++) row[j] += gHidden[j];
        }
    }

    if ((mask & GROUP_EG) && s.egCount) {
        double gHidden[EG_HID];
        grad[EG_OB] += gEg;
        for (int j = 0; j < EG_HID; j++) {
            gHidden[j] = 0;
            if (a.egHidden[j] <= 0) continue;
            grad[EG_OW + j] += gEg * a.egHidden[j];
            gHidden[j] = gEg * p[EG_OW + j];
            grad[EG_B + j] += gHidden[j];
        }
        for (int i = 0; i < s.egCount; i++) {
            double* row = grad + EG_W + s.eg[i] * EG_HID;
            for (int j = 0; j < EG_HID; j++) row[j] += gHidden[j];
        }
    }
}

// Splits [begin, end) into `threads` parts and runs work(part, from, to) on each.
template <typename Work>
void parallelFor(size_t begin, size_t end, int threads, Work work) {
    // Allows about one thread per 256 samples, so small ranges do not pay for idle threads: 1000
    // samples use at most 1000 / 256 + 1 = 4.
    threads = std::max(1, std::min<int>(threads, int((end - begin) / 256) + 1));
    std::vector<std::thread> pool;
    size_t chunk = (end - begin + threads - 1) / threads;
    for (int t = 0; t < threads; t++) {
        size_t from = begin + t * chunk, to = std::min(end, from + chunk);
        // The chunk size is rounded up, so the range can run out before the last part; an empty
        // range starts no thread.
        if (from >= to) break;
        pool.emplace_back(work, t, from, to);
    }
    for (auto& thread : pool) thread.join();
}

}  // namespace

double modelEval(const Params& params, const Sample& s) {
    Activations a;
    return forward(params.v.data(), s, &a);
}

// Replaces the contents of grad, so any penalty gradient has to be added after this call. An empty
// range returns 0 and leaves grad untouched.
double computeLoss(const Params& params, const std::vector<Sample>& samples, size_t begin, size_t end, double k,
                   double lambda, int threads, int mask, std::vector<double>* grad) {
    if (end <= begin) return 0;
    const float* p = params.v.data();
    std::vector<double> losses(threads, 0.0);
    // Each part sums into its own slot, so the workers share nothing they write. Slots of parts
    // that never ran stay empty and add nothing below.
    std::vector<std::vector<double>> grads(grad ? threads : 0);

    parallelFor(begin, end, threads, [&](int t, size_t from, size_t to) {
        double* g = nullptr;
        if (grad) {
            grads[t].assign(PARAM_COUNT, 0.0);
            g = grads[t].data();
        }
        double loss = 0;
        Activations a;
        for (size_t i = from; i < to; i++) {
            const Sample& s = samples[i];
            double pred = sigmoid(k, forward(p, s, &a));
            double diff = pred - sampleTarget(s, k, lambda);
            loss += diff * diff;
            // This is the derivative of the squared error with respect to the evaluation. With k =
            // 1, evaluation 0 and target 1, pred is 0.5 and diff -0.5, giving 2 * -0.5 * 0.25 /
            // 400 = -0.000625; the minus sign means that raising the evaluation lowers the loss.
            if (g) backward(p, s, a, 2.0 * diff * pred * (1.0 - pred) * k / 400.0, mask, g);
        }
        losses[t] = loss;
    });

    const double n = double(end - begin);
    if (grad) {
        grad->assign(PARAM_COUNT, 0.0);
        for (const auto& part : grads)
            for (size_t i = 0; i < part.size(); i++) (*grad)[i] += part[i] / n;
    }
    double total = 0;
    for (double loss : losses) total += loss;
    return total / n;
}

namespace {

// Golden-section search for the minimum of a loss unimodal over [lo, hi].
template <typename Loss>
double minimiseOver(double lo, double hi, Loss loss) {
    // With this ratio one inner point of the old interval is also an inner point of the new one,
    // so a step costs one loss call. Over [0.05, 4] the points are about 1.56 and 2.49; if 1.56 is
    // better, hi becomes 2.49 and 1.56 serves as the new b.
    const double ratio = (std::sqrt(5.0) - 1) / 2;
    double a = hi - ratio * (hi - lo), b = lo + ratio * (hi - lo);
    double la = loss(a), lb = loss(b);
    for (int i = 0; i < 40; i++) {
        // The assignments run left to right, and the old b must reach hi before a overwrites it.
        if (la < lb) hi = b, b = a, lb = la, a = hi - ratio * (hi - lo), la = loss(a);
        else lo = a, a = b, la = lb, b = lo + ratio * (hi - lo), lb = loss(b);
    }
    return (lo + hi) / 2;
}

}  // namespace

// Lambda 1 makes the target the game result alone, so the search scores play no part. The answer
// always lies within 0.05 to 4.
double fitScalingConstant(const Params& params, const std::vector<Sample>& samples, int threads) {
    return minimiseOver(0.05, 4.0, [&](double k) {
        return computeLoss(params, samples, 0, samples.size(), k, 1.0, threads, 0, nullptr);
    });
}

// Multiplying k by the factor equals multiplying the score by it, since sigmoid uses their
// product. The sum is not divided by the sample count, which does not move the minimum.
double fitScoreScale(const std::vector<Sample>& samples, double k) {
    return minimiseOver(0.05, 8.0, [&](double factor) {
        double sum = 0;
        for (const Sample& s : samples) {
            double d = sigmoid(k * factor, s.score) - s.result;
            sum += d * d;
        }
        return sum;
    });
}

std::vector<uint8_t> trainableMask(int mask) {
    std::vector<uint8_t> m(PARAM_COUNT, 0);
    auto open = [&](int from, int to) { std::fill(m.begin() + from, m.begin() + to, 1); };
    if (mask & GROUP_PSQT) {
        // Relies on the endgame table following the midgame table directly; the ranges opened for
        // the networks likewise need their weights and biases to be contiguous.
        open(PSQT_MG, PSQT_EG + 384);
        // Entries the engine's design fixes: pawns on the first and last rank,
        // the pawn on d7, the knight on a8, h8 and e5, the king on a1, b1, g1, h1, h8.
        const int fixed[][2] = {{0, 51}, {1, 56}, {1, 63}, {1, 36}, {5, 0}, {5, 1}, {5, 6}, {5, 7}, {5, 63}};
        for (auto [type, sq] : fixed) m[PSQT_MG + type * 64 + sq] = m[PSQT_EG + type * 64 + sq] = 0;
        // Pawns are type 0, so the square alone is the offset into the table.
        for (int sq = 0; sq < 8; sq++)
            for (int rankSq : {sq, 56 + sq}) m[PSQT_MG + rankSq] = m[PSQT_EG + rankSq] = 0;
    }
    if (mask & GROUP_PK) open(PK_W, PK_OB + PK_OUT);
    if (mask & GROUP_EG) open(EG_W, EG_OB + 1);
    return m;
}

}  // namespace tune
