/*
 * Parses text lines into positions, runs a float network with one hidden layer over them, computes
 * the loss and its gradient by hand-written backpropagation, and packs the weights into integers.
 * All parameters sit in one flat vector: a row of hidden weights per input, the hidden biases, the
 * output weights for both views, then the output bias. The gradient has the same layout, so the
 * same offsets serve both. The forward pass leaves its accumulators for the backward pass, which
 * must follow it for the same position.
 */
#include "nnue/trainer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

namespace {

// Limits that keep the engine's int16 accumulators and 16-bit products exact.
constexpr float FEATURE_LIMIT = 3.5f, OUTPUT_LIMIT = 1.98f;

// White's pieces get 0 to 5 and Black's 6 to 11, so index / 6 is the colour and index % 6 the
// type: n is 7, colour 1 and type 1. Other characters give -1.
int pieceIndex(char c) {
    static const char Letters[] = "PNBRQKpnbrqk";
    for (int i = 0; i < 12; i++)
        if (Letters[i] == c) return i;
    return -1;
}

double sigmoid(double x) { return 1.0 / (1.0 + std::exp(-x)); }

double activation(double x, bool squared) {
    const double c = std::clamp(x, 0.0, 1.0);
    return squared ? c * c : c;
}
// The slope is taken as zero at both ends as well as beyond them, so a clipped unit passes no
// gradient back to its inputs for that position.
double activationSlope(double x, bool squared) {
    if (x <= 0.0 || x >= 1.0) return 0.0;
    return squared ? 2.0 * x : 1.0;
}

// Low byte first whatever the host's byte order: 0x01020304 is written as 04 03 02 01.
void putU32(std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 0; i < 4; i++) out->push_back(uint8_t(v >> (8 * i)));
}
void putI16(std::vector<uint8_t>* out, int v) {
    const uint16_t u = uint16_t(int16_t(v));
    out->push_back(uint8_t(u));
    out->push_back(uint8_t(u >> 8));
}
int quantised(float w, int factor, float limit) { return int(std::lround(std::clamp(w, -limit, limit) * factor)); }

// Side 0 is the mover and side 1 the opponent; the result is 0 for White's view and 1 for Black's.
// With Black to move, side 0 gives 1.
int perspectiveOf(const TrainPosition& p, int side) { return side == 0 ? p.sideToMove : 1 - p.sideToMove; }

// Accumulator values of both perspectives, side to move first, and the output.
double forward(const Model& m, const TrainPosition& p, std::vector<double>* acc) {
    const int h = m.hidden;
    const float* w = m.weights.data();
    acc->assign(2 * h, 0.0);
    double out = w[m.outputBias()];
    for (int side = 0; side < 2; side++) {
        double* a = acc->data() + side * h;
        for (int j = 0; j < h; j++) a[j] = w[m.featureBias() + j];
        for (int i = 0; i < p.count; i++) {
            const float* row = w + size_t(viewedFeature(p.features[i], perspectiveOf(p, side))) * h;
            for (int j = 0; j < h; j++) a[j] += row[j];
        }
        // The accumulator keeps the values from before the activation, since the backward pass
        // needs them for the slope.
        for (int j = 0; j < h; j++) out += activation(a[j], m.squared) * w[m.outputWeights() + side * h + j];
    }
    return out;
}

}  // namespace

bool parseTrainLine(const std::string& line, TrainPosition* p) {
    // With no bar at all, bar1 + 1 wraps to 0 and the second search fails too, so the next line
    // rejects the text.
    const size_t bar1 = line.find('|'), bar2 = line.find('|', bar1 + 1);
    if (bar1 == std::string::npos || bar2 == std::string::npos) return false;
    p->count = 0;
    // The placement field starts at the eighth rank, index 7; squares are rank * 8 + file, so e8
    // is 60.
    int rank = 7, file = 0;
    size_t i = 0;
    for (; i < bar1 && line[i] != ' '; i++) {
        const char c = line[i];
        if (c == '/') rank--, file = 0;
        else if (c >= '1' && c <= '8') file += c - '0';
        else {
            const int piece = pieceIndex(c);
            // Keeps the piece within the 32 feature slots and its square within 0 to 63.
            if (piece < 0 || p->count >= 32 || rank < 0 || file > 7) return false;
            const int colour = piece / 6, type = piece % 6;
            p->features[p->count++] = uint16_t(nnueFeature(WHITE, makePiece(type, colour), rank * 8 + file));
            file++;
        }
    }
    if (i + 1 >= bar1) return false;
    p->sideToMove = line[i + 1] == 'b';
    const int score = std::atoi(line.c_str() + bar1 + 1);
    const double result = std::atof(line.c_str() + bar2 + 1);
    // Turned to the mover's view: 50 and 1.0 with Black to move become -50 and 0.0. The clamp
    // keeps the score within int16_t.
    p->score = int16_t(std::clamp(p->sideToMove ? -score : score, -30000, 30000));
    p->result = float(p->sideToMove ? 1.0 - result : result);
    return true;
}

size_t modelSize(int hidden) { return nnueParameterCount(hidden); }

Model makeModel(int hidden, bool squared, uint64_t seed) {
    Model m{hidden, squared, std::vector<float>(modelSize(hidden), 0.0f)};
    std::mt19937_64 rng(seed);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    for (size_t i = 0; i < m.featureBias(); i++) m.weights[i] = normal(rng) * 0.1f;
    for (int j = 0; j < hidden; j++) m.weights[m.featureBias() + j] = 0.1f;
    // Dividing by the root of the hidden size keeps the spread of the output sum about the same
    // for any width. The output bias stays at zero.
    for (int j = 0; j < 2 * hidden; j++) m.weights[m.outputWeights() + j] = normal(rng) / std::sqrt(float(hidden));
    return m;
}

// The output bias is left unbounded here, as quantise stores it in 32 bits rather than 16.
void clampModel(Model* m) {
    for (size_t i = 0; i < m->outputWeights(); i++)
        m->weights[i] = std::clamp(m->weights[i], -FEATURE_LIMIT, FEATURE_LIMIT);
    for (size_t i = m->outputWeights(); i < m->outputBias(); i++)
        m->weights[i] = std::clamp(m->weights[i], -OUTPUT_LIMIT, OUTPUT_LIMIT);
}

// For score 0, a win and lambda 0.75 this is 0.75 * 0.5 + 0.25 * 1 = 0.625.
double trainTarget(const TrainPosition& p, double lambda) {
    return lambda * sigmoid(p.score / double(NNUE_OUTPUT_SCALE)) + (1.0 - lambda) * p.result;
}

double modelOutput(const Model& model, const TrainPosition& p) {
    std::vector<double> acc;
    return forward(model, p, &acc);
}

// Adds to gradient without clearing it, so the caller zeroes it for a fresh batch. The count must
// be positive because the loss is divided by it.
double lossAndGradient(const Model& m, const TrainPosition* positions, size_t count, double lambda,
                       float* gradient) {
    const int h = m.hidden;
    const float* w = m.weights.data();
    std::vector<double> acc, dAcc(h);
    double total = 0.0;
    for (size_t n = 0; n < count; n++) {
        const TrainPosition& p = positions[n];
        const double predicted = sigmoid(forward(m, p, &acc)), error = predicted - trainTarget(p, lambda);
        total += error * error;
        if (!gradient) continue;
        // The chain rule through the square and the sigmoid. Predicted 0.5 against target 1 with
        // count 1 gives 2 * -0.5 * 0.25 = -0.25, so a descent step raises the output.
        const double dOut = 2.0 * error * predicted * (1.0 - predicted) / double(count);
        gradient[m.outputBias()] += float(dOut);
        for (int side = 0; side < 2; side++) {
            for (int j = 0; j < h; j++) {
                const double a = acc[side * h + j];
                gradient[m.outputWeights() + side * h + j] += float(dOut * activation(a, m.squared));
                // The bias and each present input's row enter the accumulator with factor 1, so
                // this one derivative serves them all unchanged.
                dAcc[j] = dOut * w[m.outputWeights() + side * h + j] * activationSlope(a, m.squared);
                gradient[m.featureBias() + j] += float(dAcc[j]);
            }
            for (int i = 0; i < p.count; i++) {
                float* row = gradient + size_t(viewedFeature(p.features[i], perspectiveOf(p, side))) * h;
                for (int j = 0; j < h; j++) row[j] += float(dAcc[j]);
            }
        }
    }
    return total / double(count);
}

std::vector<uint8_t> quantise(const Model& m) {
    const int h = m.hidden;
    std::vector<uint8_t> out(NNUE_HEADER_BYTES);
    const uint32_t activation = m.squared ? NNUE_SCRELU : NNUE_CRELU;
    nnueWriteHeader({NNUE_VERSION, NNUE_INPUTS, uint32_t(h), activation, NNUE_OUTPUT_SCALE, NNUE_QA, NNUE_QB},
                    out.data());
    for (size_t i = 0; i < m.outputWeights(); i++) putI16(&out, quantised(m.weights[i], NNUE_QA, FEATURE_LIMIT));
    for (size_t i = m.outputWeights(); i < m.outputBias(); i++)
        putI16(&out, quantised(m.weights[i], NNUE_QB, OUTPUT_LIMIT));
    // The bias is added to products of an activation and an output weight, hence both scales.
    // Going through int32_t keeps a negative value in two's complement.
    putU32(&out, uint32_t(int32_t(std::lround(double(m.weights[m.outputBias()]) * NNUE_QA * NNUE_QB))));
    return out;
}
