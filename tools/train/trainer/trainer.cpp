/*
 * Supplies the arithmetic of training: it reads positions, finds their input features, computes
 * loss and gradient, keeps weights in range and writes the quantised network. All parameters share
 * one float array, in the order feature rows, feature biases, output weights, output biases and,
 * when factorised, shared rows; a gradient uses the same offsets. addLossAndGradient sends each
 * chunk through forwardChunk, turns the outputs into error slopes, then calls backwardChunk. The
 * backward pass reuses what the forward pass left in the thread's Chunk, so nothing else may use
 * that Chunk in between.
 */
#include "train/trainer/trainer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "train/trainer/random.h"

namespace {

// Limits that keep the engine's int16 accumulators and 16-bit products exact.
constexpr float FEATURE_LIMIT = 3.5f, OUTPUT_LIMIT = 1.98f;

// The order of the letters carries meaning: the caller takes index / 6 as the colour and index % 6
// as the piece type.
int pieceIndex(char c) {
    static const char Letters[] = "PNBRQKpnbrqk";
    for (int i = 0; i < 12; i++)
        if (Letters[i] == c) return i;
    return -1;
}

double sigmoid(double x) { return 1.0 / (1.0 + std::exp(-x)); }

void putU32(std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 0; i < 4; i++) out->push_back(uint8_t(v >> (8 * i)));
}
// Low byte first, in two's complement: -2 is written as FE FF.
void putI16(std::vector<uint8_t>* out, int v) {
    const uint16_t u = uint16_t(int16_t(v));
    out->push_back(uint8_t(u));
    out->push_back(uint8_t(u >> 8));
}
// Clamps before scaling, so the result never exceeds limit * factor in size; halves round away
// from zero.
int quantised(float w, int factor, float limit) { return int(std::lround(std::clamp(w, -limit, limit) * factor)); }

// Side 0 is the side to move and side 1 its opponent, whichever colours they are.
int perspectiveOf(const TrainPosition& p, int side) { return side == 0 ? p.sideToMove : 1 - p.sideToMove; }

// Positions go through in chunks: all forward, then all backward, the
// chunk's accumulators staying in the core's cache in between. A parameter's
// gradient sums the positions in their order.
constexpr int CHUNK = 64;

// Working space for one chunk. forwardChunk fills acc, partial, features, bucket and out,
// addLossAndGradient fills dOut from out, and backwardChunk uses delta and gradientRows for one
// perspective at a time.
struct Chunk {
    std::vector<float> acc;          // by position and perspective (side to move's first)
    std::vector<float> partial;      // the output's partial sums by position and perspective
    std::vector<float> out, dOut;    // by position
    std::vector<uint16_t> features;  // 32 by position and perspective: the perspective's inputs
    std::vector<uint8_t> bucket;     // the output bucket by position
    alignas(32) float delta[NNUE_MAX_HIDDEN];
    const float* rows[64];  // two a piece when factorised
    float* gradientRows[64];
};

// The rows of the inputs at base: each input's own and, when factorised, its shared row after it.
template <typename Row>
int inputRows(const Model& m, Row* base, const uint16_t* features, int count, Row** rows) {
    // Being a template, it serves the constant weights in the forward pass and the gradient in the
    // backward pass, so both address the same rows. rows needs room for two entries an input when
    // factorised.
    const size_t h = size_t(m.hidden());
    int n = 0;
    for (int i = 0; i < count; i++) {
        rows[n++] = base + size_t(features[i]) * h;
        // The remainder strips the king bucket from the feature, so the same input in every bucket
        // leads to one shared row.
        if (m.factorised) rows[n++] = base + m.sharedRows() + size_t(features[i] % NNUE_BUCKET_INPUTS) * h;
    }
    return n;
}

// The side's half of the output weights of the position's output bucket.
size_t outputWeightsOf(const Model& m, int bucket, int side) {
    // With 256 hidden units, bucket 1 and side 1 start (2 + 1) * 256 = 768 floats into the output
    // weights.
    return m.outputWeights() + size_t(2 * bucket + side) * size_t(m.hidden());
}

// Accumulators and outputs of count (<= CHUNK) positions.
void forwardChunk(const Model& m, const TrainPosition* positions, size_t count, const VectorOps& ops, Chunk* c) {
    const int h = m.hidden();
    const float* w = m.weights.data();
    c->acc.resize(size_t(CHUNK) * 2 * h);
    // Cleared for each chunk, unlike features, which keeps old entries beyond a position's piece
    // count; readers must stop at that count.
    c->partial.assign(count * 2 * PARTIAL_SUMS, 0.0f);
    c->features.resize(size_t(CHUNK) * 64);
    c->bucket.resize(CHUNK);
    c->out.resize(count);
    for (size_t n = 0; n < count; n++) {
        const TrainPosition& p = positions[n];
        const int bucket = nnueOutputBucket(p.count, m.layout.outputBuckets);
        c->bucket[n] = uint8_t(bucket);
        // The output starts at its bucket's bias, and each of the two perspectives adds its share
        // below.
        c->out[n] = w[m.outputBias() + size_t(bucket)];
        for (int side = 0; side < 2; side++) {
            // Each position has 64 slots, 32 a perspective: position 2, side 1 starts at 160.
            uint16_t* features = c->features.data() + n * 64 + side * 32;
            positionFeatures(m.layout, p, perspectiveOf(p, side), features);
            const int rows = inputRows(m, w, features, p.count, c->rows);
            float* acc = c->acc.data() + (n * 2 + side) * h;
            float* partial = c->partial.data() + (n * 2 + side) * PARTIAL_SUMS;
            ops.accumulate(acc, w + m.featureBias(), c->rows, rows, h);
            ops.output(acc, w + outputWeightsOf(m, bucket, side), h, m.squared, partial);
            c->out[n] += sumPartials(partial);
        }
    }
}

// Needs the Chunk as forwardChunk left it for the same positions, with dOut filled in since. It
// adds to gradient and never clears it, so the caller provides zeros or an earlier sum.
void backwardChunk(const Model& m, const TrainPosition* positions, size_t count, const VectorOps& ops, Chunk* c,
                   float* gradient) {
    const int h = m.hidden();
    const float* w = m.weights.data();
    for (size_t n = 0; n < count; n++) {
        const int bucket = c->bucket[n];
        // The bias enters the output with factor 1, so its gradient is the output's own slope.
        gradient[m.outputBias() + size_t(bucket)] += c->dOut[n];
        for (int side = 0; side < 2; side++) {
            const size_t outputAt = outputWeightsOf(m, bucket, side);
            ops.outputGradient(c->acc.data() + (n * 2 + side) * h, w + outputAt, c->dOut[n], h, m.squared,
                               gradient + outputAt, gradient + m.featureBias(), c->delta);
            const uint16_t* features = c->features.data() + n * 64 + side * 32;
            // The stored features now select rows of the gradient, the same ones that fed this
            // accumulator, and each receives delta.
            const int rows = inputRows(m, gradient, features, positions[n].count, c->gradientRows);
            ops.scatter(c->gradientRows, rows, c->delta, h);
        }
    }
}

// One chunk's space a thread, kept from call to call.
Chunk& threadChunk() {
    // Every call on a thread returns the same object, so a later forward pass there overwrites the
    // earlier results.
    thread_local Chunk chunk;
    return chunk;
}

}  // namespace

// Reads a placement and side to move, a score and a result, separated by bars. The score and
// result are given for White and turned to the side to move. After a false return p may be half
// filled.
bool parseTrainLine(const std::string& line, TrainPosition* p) {
    // Without any bar, bar1 + 1 wraps to 0 and the second search finds nothing either, so both
    // results can be tested together afterwards.
    const size_t bar1 = line.find('|'), bar2 = line.find('|', bar1 + 1);
    if (bar1 == std::string::npos || bar2 == std::string::npos) return false;
    p->count = 0;
    int rank = 7, file = 0, kings[2] = {0, 0};
    size_t i = 0;
    for (; i < bar1 && line[i] != ' '; i++) {
        const char c = line[i];
        // Ranks run from 8 down. In "8/4k3" the slash moves to rank index 6, the 4 skips to file
        // 4, and the king lands on 6 * 8 + 4 = 52.
        if (c == '/') rank--, file = 0;
        else if (c >= '1' && c <= '8') file += c - '0';
        else {
            const int piece = pieceIndex(c);
            // Tested before the write below, which keeps the piece count within 32 and the squares
            // within 0 to 63.
            if (piece < 0 || p->count >= 32 || rank < 0 || file > 7) return false;
            const int colour = piece / 6, type = piece % 6;
            kings[colour] += type == KING;
            p->pieces[p->count] = uint8_t(makePiece(type, colour));
            p->squares[p->count++] = uint8_t(rank * 8 + file);
            file++;
        }
    }
    // There must be a character after the space and before the bar, and exactly one king a side,
    // since the features are built around each king.
    if (i + 1 >= bar1 || kings[WHITE] != 1 || kings[BLACK] != 1) return false;
    p->sideToMove = line[i + 1] == 'b';
    const int score = std::atoi(line.c_str() + bar1 + 1);
    const double result = std::atof(line.c_str() + bar2 + 1);
    // The limits fit in int16 and are symmetric, so clamping after the change of sign treats both
    // colours alike.
    p->score = int16_t(std::clamp(p->sideToMove ? -score : score, -30000, 30000));
    p->result = float(p->sideToMove ? 1.0 - result : result);
    return true;
}

int positionKing(const TrainPosition& p, int colour) {
    for (int i = 0; i < p.count; i++)
        if (p.pieces[i] == makePiece(KING, colour)) return p.squares[i];
    // Falls back to e1 or e8, so a position without that king still yields a valid square.
    return colour == WHITE ? 4 : 60;
}

int positionFeatures(const NnueLayout& layout, const TrainPosition& p, int perspective, uint16_t* features) {
    // Bucket and orientation both follow from the perspective's own king, so one king move can
    // change every feature of that side.
    const int king = positionKing(p, perspective);
    const int bucket = nnueKingBucket(layout, perspective, king);
    const int orientation = nnueOrientation(layout, perspective, king);
    for (int i = 0; i < p.count; i++)
        features[i] = uint16_t(nnueFeature(bucket, orientation, perspective, p.pieces[i], p.squares[i]));
    return p.count;
}

// Sorts positions so that those with the same pair of king buckets stand together. keys and
// grouped are working space the caller can keep between calls to reuse their memory.
void groupByKingBuckets(const NnueLayout& layout, std::vector<TrainPosition>* positions, std::vector<uint64_t>* keys,
                        std::vector<TrainPosition>* grouped) {
    keys->clear();
    for (size_t n = 0; n < positions->size(); n++) {
        const TrainPosition& p = (*positions)[n];
        // The two buckets act as digits in base NNUE_MAX_KING_BUCKETS, so different pairs get
        // different numbers.
        const uint64_t pair = uint64_t(nnueKingBucket(layout, WHITE, positionKing(p, WHITE))) * NNUE_MAX_KING_BUCKETS +
                              uint64_t(nnueKingBucket(layout, BLACK, positionKing(p, BLACK)));
        // The index in the low half breaks ties, so equal pairs keep their order and the result is
        // fixed. Pair 5 at index 7 becomes 5 << 32 | 7, and the mask below recovers 7. Indices
        // must fit in 32 bits.
        keys->push_back(pair << 32 | n);
    }
    std::sort(keys->begin(), keys->end());
    grouped->clear();
    for (uint64_t key : *keys) grouped->push_back((*positions)[key & 0xFFFFFFFFu]);
    positions->swap(*grouped);
}

// The upper limit also keeps a row within Chunk's fixed delta array.
bool hiddenSizeAllowed(int hidden) { return hidden > 0 && hidden <= NNUE_MAX_HIDDEN && hidden % NNUE_HIDDEN_STEP == 0; }

size_t modelParameterCount(const NnueLayout& layout, bool factorised) {
    // The shared rows add one row for each input of a single bucket, whatever the number of king
    // buckets.
    return nnueParameterCount(layout) + (factorised ? size_t(NNUE_BUCKET_INPUTS) * size_t(layout.hidden) : 0);
}

Model makeModel(const NnueLayout& layout, bool squared, uint64_t seed, bool factorised) {
    Model m{layout, squared, std::vector<float>(modelParameterCount(layout, factorised), 0.0f), factorised};
    TrainRandom random = trainRandom(seed);
    // Uniform in [-a, a] has the standard deviation a / sqrt(3).
    auto uniform = [&random](float deviation) { return (2.0f * random.unit() - 1.0f) * deviation * 1.7320508f; };
    // For a deviation of 0.1 the weights lie within about 0.173 of zero. Shared rows and output
    // biases stay 0 and draw no numbers, so a factorised model starts with the same outputs as a
    // plain one of the same seed.
    for (size_t i = 0; i < m.featureBias(); i++) m.weights[i] = uniform(0.1f);
    for (size_t j = m.featureBias(); j < m.outputWeights(); j++) m.weights[j] = 0.1f;
    // 256 hidden units give a deviation of 1 / 16 = 0.0625; more units get smaller weights, so the
    // size of their sum stays about the same.
    const float outputDeviation = 1.0f / std::sqrt(float(layout.hidden));
    for (size_t j = m.outputWeights(); j < m.outputBias(); j++) m.weights[j] = uniform(outputDeviation);
    return m;
}

float foldedFeatureWeight(const Model& m, size_t index) {
    // The remainder is the weight's place inside its own bucket's block. Without factorising the
    // sum is only computed, not used to read.
    const size_t shared = m.sharedRows() + index % (size_t(NNUE_BUCKET_INPUTS) * size_t(m.hidden()));
    return m.factorised ? m.weights[index] + m.weights[shared] : m.weights[index];
}

void clampParameters(Model* m, size_t begin, size_t end) {
    // Squeezes a section's borders into the slice, so one function serves any slice. For the slice
    // 100 to 200, a section 0 to 150 becomes 100 to 150, and one from 300 to 400 becomes 200 to
    // 200, which is empty.
    const auto within = [begin, end](size_t at) { return std::clamp(at, begin, end); };
    const auto clampRange = [m](size_t from, size_t to, float limit) {
        for (size_t i = from; i < to; i++) m->weights[i] = std::clamp(m->weights[i], -limit, limit);
    };
    // With shared rows the limit applies to the sum, so the bucket rows are left to
    // clampFoldedRows. Output biases get no limit in any case.
    clampRange(within(m->factorised ? m->featureBias() : 0), within(m->outputWeights()), FEATURE_LIMIT);
    clampRange(within(m->outputWeights()), within(m->outputBias()), OUTPUT_LIMIT);
    clampRange(within(m->sharedRows()), end, FEATURE_LIMIT);  // the shared rows, if any
}

// The folded weight is what the file holds, so it is the sum that is
// clamped, by moving the bucket's part: the shared row serves every bucket
// and cannot give way for one. The shared rows themselves stay within the
// limit, so the bucket parts stay within twice it rather than drifting.
void clampFoldedRows(Model* m, size_t begin, size_t end) {
    if (!m->factorised) return;
    const size_t block = size_t(NNUE_BUCKET_INPUTS) * size_t(m->hidden());
    const float* shared = m->weights.data() + m->sharedRows();
    // Reads the shared rows while changing bucket rows, so the shared rows must already have their
    // final values for this step.
    for (size_t i = begin; i < std::min(end, m->featureBias()); i++) {
        const float s = shared[i % block];
        // With a shared weight of 1.0 and an own weight of 3.0, the sum 4.0 is cut to 3.5 and the
        // own weight becomes 2.5.
        m->weights[i] = std::clamp(m->weights[i] + s, -FEATURE_LIMIT, FEATURE_LIMIT) - s;
    }
}

void clampModel(Model* m) {
    // Goes first because it settles the shared rows that the folded clamp then relies on.
    clampParameters(m, 0, m->weights.size());
    clampFoldedRows(m, 0, m->featureBias());
}

double trainTarget(const TrainPosition& p, double lambda, int scale) {
    // Both parts are chances of winning for the side to move. With lambda 0.75, score 0 and a won
    // game the target is 0.75 * 0.5 + 0.25 * 1 = 0.625.
    return lambda * sigmoid(p.score / double(scale)) + (1.0 - lambda) * p.result;
}

// Returns the raw output, before the sigmoid, and overwrites the calling thread's Chunk.
double modelOutput(const Model& model, const TrainPosition& p, const VectorOps& ops) {
    Chunk& c = threadChunk();
    forwardChunk(model, &p, 1, ops, &c);
    return c.out[0];
}

// Returns the sum of squared errors, not the mean, but scales the gradient by batchSize. Parts of
// one batch can so be handled in separate calls and their gradients simply added. A null gradient
// skips the backward pass and gives the loss alone.
double addLossAndGradient(const Model& m, const TrainPosition* positions, size_t count, double lambda, size_t batchSize,
                          float* gradient, const VectorOps& ops) {
    Chunk& c = threadChunk();
    double total = 0.0;
    for (size_t first = 0; first < count; first += CHUNK) {
        const TrainPosition* chunk = positions + first;
        const size_t size = std::min<size_t>(CHUNK, count - first);
        forwardChunk(m, chunk, size, ops, &c);
        c.dOut.resize(size);
        for (size_t n = 0; n < size; n++) {
            const double predicted = sigmoid(c.out[n]), error = predicted - trainTarget(chunk[n], lambda, m.scale);
            total += error * error;
            // The slope of the squared error through the sigmoid. An output of 0 with target 1
            // predicts 0.5, so the slope is 2 * -0.5 * 0.5 * 0.5 = -0.25 before the division.
            c.dOut[n] = float(2.0 * error * predicted * (1.0 - predicted) / double(batchSize));
        }
        if (gradient) backwardChunk(m, chunk, size, ops, &c, gradient);
    }
    return total;
}

double lossAndGradient(const Model& m, const TrainPosition* positions, size_t count, double lambda, float* gradient,
                       const VectorOps& ops) {
    // count must be above 0, as the sum is divided by it.
    return addLossAndGradient(m, positions, count, lambda, count, gradient, ops) / double(count);
}

// The loops write the sections in the order of the parameter array, right after the header. The
// result is a network without shared rows, even from a factorised model.
std::vector<uint8_t> quantise(const Model& m) {
    const NnueLayout& l = m.layout;
    const NnueHeader header = nnueHeaderOf(l, m.squared ? NNUE_SCRELU : NNUE_CRELU, m.scale);
    std::vector<uint8_t> out(NNUE_HEADER_BYTES);
    nnueWriteHeader(header, out.data());
    out.reserve(nnueFileBytes(l));
    // Each bucket's weight takes in its shared part here, and the sum is what gets rounded, once.
    for (size_t i = 0; i < m.featureBias(); i++)
        putI16(&out, quantised(foldedFeatureWeight(m, i), NNUE_QA, FEATURE_LIMIT));
    for (size_t i = m.featureBias(); i < m.outputWeights(); i++)
        putI16(&out, quantised(m.weights[i], NNUE_QA, FEATURE_LIMIT));
    for (size_t i = m.outputWeights(); i < m.outputBias(); i++)
        putI16(&out, quantised(m.weights[i], NNUE_QB, OUTPUT_LIMIT));
    // These biases carry both scales multiplied and get 32 bits; the product is formed in double
    // so that it is not rounded to float first. Stopping at sharedRows keeps the shared rows out
    // of the file.
    for (size_t i = m.outputBias(); i < m.sharedRows(); i++)
        putU32(&out, uint32_t(int32_t(std::lround(double(m.weights[i]) * NNUE_QA * NNUE_QB))));
    return out;
}
