#pragma once
// A small network over the squares of the pawns and kings, giving a midgame
// and an endgame correction from White's view.
#include "board/board.h"
#include "eval/score.h"

constexpr int PK_INPUTS = 224;
constexpr int PK_HIDDEN = 32;
constexpr int PK_OUTPUTS = 2;
// The input layout: White's pawns on ranks 2-7 (0-47), White's king (48-111),
// Black's pawns (112-159), Black's king (160-223).
constexpr int pkPawnInput(bool white, int sq) { return white ? sq - 8 : 112 + sq - 8; }
constexpr int pkKingInput(bool white, int sq) { return white ? 48 + sq : 160 + sq; }

constexpr int PK_WEIGHT_STRINGS = PK_HIDDEN + PK_OUTPUTS;

struct PKNetwork {
    alignas(16) float hiddenWeights[PK_INPUTS][PK_HIDDEN];  // one row per input
    alignas(16) float hiddenBiases[PK_HIDDEN];
    alignas(16) float outputWeights[PK_OUTPUTS][PK_HIDDEN];
    float outputBiases[PK_OUTPUTS];
};

// The built-in weight text: one line per hidden neuron, then one per output.
extern const char* const PKWeights[PK_WEIGHT_STRINGS];
extern PKNetwork PKNN;

// Reads a weight text of PK_WEIGHT_STRINGS lines into network.
void parsePKNetwork(PKNetwork* network, const char* const* weights);
void initPKNetwork(PKNetwork* network);

PackedScore computePKNetworkWith(const PKNetwork* network, const Board* board);
PackedScore computePKNetwork(const Board* board);
