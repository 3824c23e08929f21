#pragma once
// The network trainer's core: positions, the float model the engine's
// integer network is quantised from, the loss and its gradient.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "nnue/architecture.h"
#include "train/trainer/vector_ops.h"

// One training position: its pieces, the side to move, and targets from the
// side to move's view. The inputs follow from the pieces and the model's
// layout, each perspective's from its own king (positionFeatures).
struct TrainPosition {
    uint8_t pieces[32];  // core/types.h codes
    uint8_t squares[32];
    uint8_t count;
    uint8_t sideToMove;
    int16_t score;  // centipawns
    float result;   // 1 win, 0.5 draw, 0 loss
};

// Reads "FEN | score | result" (score and result from White's view); returns
// false on a malformed line or one without exactly one king a side.
bool parseTrainLine(const std::string& line, TrainPosition* position);

// The square of colour's king; its home when there is none (no reader gives such a position).
int positionKing(const TrainPosition& position, int colour);

// The inputs of perspective (WHITE or BLACK) in layout, one a piece in the
// position's order; returns their count.
int positionFeatures(const NnueLayout& layout, const TrainPosition& position, int perspective, uint16_t* features);

// Puts positions whose kings stand in the same pair of buckets side by side,
// in their order otherwise, so that a pass over them keeps to few rows of the
// weights and of the gradient at a time; keys and grouped are scratch space.
void groupByKingBuckets(const NnueLayout& layout, std::vector<TrainPosition>* positions, std::vector<uint64_t>* keys,
                        std::vector<TrainPosition>* grouped);

// With factorised set, every king bucket's input row is trained as the sum
// of its own row and one shared row for the same relative colour, piece type
// and square, so that what all buckets have in common learns from every
// position; the shared rows follow the file's parameters in weights (training
// only) and are added into every bucket's rows when the file is written.
struct Model {
    NnueLayout layout;
    bool squared;                // squared-clipped activation, else clipped
    std::vector<float> weights;  // all parameters, in the network file's order, then the shared rows
    bool factorised = false;
    int scale = NNUE_OUTPUT_SCALE;  // centipawns of an output of 1 (the sigmoid's unit); the file carries it
    int hidden() const { return layout.hidden; }
    size_t featureBias() const { return nnueFeatureBiasAt(layout); }
    size_t outputWeights() const { return nnueOutputWeightsAt(layout); }
    size_t outputBias() const { return nnueOutputBiasAt(layout); }
    size_t sharedRows() const { return nnueParameterCount(layout); }  // where the shared rows begin
};

// The model's parameter count: the file's, and the shared rows when factorised.
size_t modelParameterCount(const NnueLayout& layout, bool factorised);

// A hidden size the network file and the engine accept.
bool hiddenSizeAllowed(int hidden);

// Random input rows (the same draws whether factorised or not) and zero
// shared rows: a factorised model starts as the same network as a plain one.
Model makeModel(const NnueLayout& layout, bool squared, uint64_t seed, bool factorised = false);

// The input weight at index (below featureBias()) as the file holds it: the
// bucket's own plus the shared one when factorised.
float foldedFeatureWeight(const Model& model, size_t index);

// The blended target: lambda of the score's win chance, sigmoid(score /
// scale), and 1 - lambda of the result. The blend is unbiased only where the
// scale fits how the scores predict the results.
double trainTarget(const TrainPosition& position, double lambda, int scale);

// The model's output (before the sigmoid) for a position.
double modelOutput(const Model& model, const TrainPosition& position, const VectorOps& ops = bestVectorOps());

// The squared errors between sigmoid(output) and the target, summed over
// positions; when gradient is non-null (same layout as model.weights) adds
// to it the gradient of that sum divided by batchSize, touching of the
// feature weights only the rows of the inputs present.
double addLossAndGradient(const Model& model, const TrainPosition* positions, size_t count, double lambda,
                          size_t batchSize, float* gradient, const VectorOps& ops = bestVectorOps());

// The mean squared error over positions, and its gradient added to gradient when that is non-null.
double lossAndGradient(const Model& model, const TrainPosition* positions, size_t count, double lambda, float* gradient,
                       const VectorOps& ops = bestVectorOps());

// Keeps the parameters within what the engine's integers represent exactly.
void clampModel(Model* model);
// The same for the parameters [begin, end) alone, but for a factorised
// model's bucket rows, which clampFoldedRows keeps in bounds.
void clampParameters(Model* model, size_t begin, size_t end);
// A factorised model's bucket rows [begin, end) (indices below
// featureBias()) such that each plus its shared row stays within the
// engine's limit; the shared rows must be clamped (clampParameters) first.
void clampFoldedRows(Model* model, size_t begin, size_t end);

// The engine's network file from the model.
std::vector<uint8_t> quantise(const Model& model);
