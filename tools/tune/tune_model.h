#pragma once
// The tuner's model of the evaluation. Per position everything but the tuned
// data is held fixed (phase, scale factor and all other terms); what remains
// is linear in the piece-square tables plus the outputs of the two networks:
//
//   mg = fixedMg + psqt_mg + pk_out0
//   eg = fixedEg + psqt_eg + pk_out1 + [rook ending] eg_out
//   eval = mgWeight * mg + egWeight * eg + tempo          (White's view)
//
// with mgWeight = (256 - p) / 256 and egWeight = p * f / (128 * 256).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "eval/classical/networks.h"

// Offsets into the flat parameter vector.
namespace tune {

constexpr int PSQT_MG = 0;              // [6][64], White's view, a1 first
constexpr int PSQT_EG = PSQT_MG + 384;  // [6][64]
constexpr int PK_IN = PK_INPUTS, PK_HID = PK_HIDDEN, PK_OUT = PK_OUTPUTS;
constexpr int PK_W = PSQT_EG + 384;             // [224][32], input-major
constexpr int PK_B = PK_W + PK_IN * PK_HID;     // [32]
constexpr int PK_OW = PK_B + PK_HID;            // [2][32]
constexpr int PK_OB = PK_OW + PK_OUT * PK_HID;  // [2]
constexpr int EG_IN = EG_INPUTS, EG_HID = EG_HIDDEN;
constexpr int EG_W = PK_OB + PK_OUT;         // [352][8], input-major
constexpr int EG_B = EG_W + EG_IN * EG_HID;  // [8]
constexpr int EG_OW = EG_B + EG_HID;         // [8]
constexpr int EG_OB = EG_OW + EG_HID;        // [1]
constexpr int PARAM_COUNT = EG_OB + 1;

// Which parameters one training stage moves.
enum ParamGroup { GROUP_PSQT = 1, GROUP_PK = 2, GROUP_EG = 4 };

// One training position, reduced to what the model needs.
struct Sample {
    float fixedMg, fixedEg;    // every other term, White's view
    float mgWeight, egWeight;  // the blend of this position
    float tempo;               // +Tempo with White to move, -Tempo with Black
    float result;              // game result for White: 1, 0.5 or 0
    float score;               // search score, White's view, centipawns
    uint8_t psqtCount, pkCount, egCount;
    int16_t psqt[32];  // (index + 1) for White's pieces, -(index + 1) for Black's
    uint8_t pk[18];    // active pawn-king inputs
    uint16_t eg[32];   // active rook-endgame inputs; none unless the network applies
};

struct Params {
    std::vector<float> v = std::vector<float>(PARAM_COUNT, 0.0f);
};

inline double sigmoid(double k, double eval) { return 1.0 / (1.0 + __builtin_exp(-k * eval / 400.0)); }

// The model's evaluation of one sample (White's view).
double modelEval(const Params& params, const Sample& s);

// Target of one sample: lambda * result + (1 - lambda) * sigmoid(K * score).
inline double sampleTarget(const Sample& s, double k, double lambda) {
    return lambda * s.result + (1.0 - lambda) * sigmoid(k, s.score);
}

// Mean squared error of sigmoid(K * eval) against the targets; when grad is
// given, adds d(loss)/d(param) for the parameters of the groups in mask.
// Runs on `threads` threads.
double computeLoss(const Params& params, const std::vector<Sample>& samples, size_t begin, size_t end, double k,
                   double lambda, int threads, int mask, std::vector<double>* grad);

// The K that makes sigmoid(K * model eval) fit the game results best.
double fitScalingConstant(const Params& params, const std::vector<Sample>& samples, int threads);

// The factor f that makes sigmoid(K * f * score) fit the game results best:
// puts labels from another engine's search on this evaluation's scale.
double fitScoreScale(const std::vector<Sample>& samples, double k);

// Parameters of the groups in mask that training may move: the fixed
// piece-square entries are excluded.
std::vector<uint8_t> trainableMask(int mask);

}  // namespace tune
