#pragma once
// The network trainer's core: positions, the float model the engine's
// integer network is quantised from, the loss and its gradient.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "nnue/architecture.h"
#include "nnue/vector_ops.h"

// One training position: the pieces as inputs from White's view (the black
// view is derived), the side to move, and targets from the side to move's view.
struct TrainPosition {
    uint16_t features[32];
    uint8_t count;
    uint8_t sideToMove;
    int16_t score;  // centipawns
    float result;   // 1 win, 0.5 draw, 0 loss
};

// Reads "FEN | score | result" (score and result from White's view); returns
// false on a malformed line.
bool parseTrainLine(const std::string& line, TrainPosition* position);

struct Model {
    int hidden;
    bool squared;                  // squared-clipped activation, else clipped
    std::vector<float> weights;    // all parameters, in the network file's order
    size_t featureBias() const { return nnueFeatureBiasAt(hidden); }
    size_t outputWeights() const { return nnueOutputWeightsAt(hidden); }
    size_t outputBias() const { return nnueOutputBiasAt(hidden); }
};

// A hidden size the network file and the engine accept.
bool hiddenSizeAllowed(int hidden);

Model makeModel(int hidden, bool squared, uint64_t seed);
size_t modelSize(int hidden);

// The input a piece is from the given side's view, from its White-view input.
inline int viewedFeature(int whiteFeature, int perspective) {
    return perspective == 0 ? whiteFeature : nnueMirroredFeature(whiteFeature);
}

// The blended target: lambda of the score's win chance and 1 - lambda of the result.
double trainTarget(const TrainPosition& position, double lambda);

// The model's output (before the sigmoid) for a position.
double modelOutput(const Model& model, const TrainPosition& position, const VectorOps& ops = bestVectorOps());

// The squared errors between sigmoid(output) and the target, summed over
// positions; when gradient is non-null (same layout as model.weights) adds
// to it the gradient of that sum divided by batchSize, touching of the
// feature weights only the rows of the inputs present.
double addLossAndGradient(const Model& model, const TrainPosition* positions, size_t count, double lambda,
                          size_t batchSize, float* gradient, const VectorOps& ops = bestVectorOps());

// The mean squared error over positions, and its gradient added to gradient when that is non-null.
double lossAndGradient(const Model& model, const TrainPosition* positions, size_t count, double lambda,
                       float* gradient, const VectorOps& ops = bestVectorOps());

// Keeps the parameters within what the engine's integers represent exactly.
void clampModel(Model* model);
// The same for the parameters [begin, end) alone.
void clampParameters(Model* model, size_t begin, size_t end);

// The engine's network file from the model.
std::vector<uint8_t> quantise(const Model& model);
