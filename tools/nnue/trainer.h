#pragma once
// The network trainer's core: positions, the float model the engine's
// integer network is quantised from, the loss and its gradient.
#include <cstdint>
#include <string>
#include <vector>

#include "nnue/architecture.h"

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

Model makeModel(int hidden, bool squared, uint64_t seed);
size_t modelSize(int hidden);

// The input a piece is from the given side's view, from its White-view input.
inline int viewedFeature(int whiteFeature, int perspective) {
    return perspective == 0 ? whiteFeature : nnueMirroredFeature(whiteFeature);
}

// The blended target: lambda of the score's win chance and 1 - lambda of the result.
double trainTarget(const TrainPosition& position, double lambda);

// The model's output (before the sigmoid) for a position.
double modelOutput(const Model& model, const TrainPosition& position);

// Mean squared error between sigmoid(output) and the target over positions;
// adds its gradient with respect to every parameter to gradient (same layout
// as model.weights) when that is non-null.
double lossAndGradient(const Model& model, const TrainPosition* positions, size_t count, double lambda,
                       float* gradient);

// Keeps the parameters within what the engine's integers represent exactly.
void clampModel(Model* model);

// The engine's network file from the model.
std::vector<uint8_t> quantise(const Model& model);
