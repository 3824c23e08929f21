#pragma once
// The hand-tuned evaluation's two small networks, pawn-king and rook-endgame,
// and the reader of their weight texts.
#include <atomic>

#include "board/board.h"
#include "eval/score.h"

// Weight texts are space-separated decimal numbers. Skips the first token (a count, redundant with the layout) and
// reads up to count numbers into out, in order. Missing numbers are left as zero.
void readWeightLine(const char* text, float* out, int count);

// A small network over the squares of the pawns and kings, giving a midgame
// and an endgame correction from White's view.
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

// The rook-endgame network: an endgame correction for positions whose only
// pieces besides kings and pawns are rooks. The first-layer sums over pawns
// and kings are kept in a cache shared by all threads.
constexpr int EG_INPUTS = 352;
constexpr int EG_HIDDEN = 8;
// The input layout: White's pawns (0-47, ranks 2-7), Black's pawns (48-95,
// indexed by square minus 8 plus 48), White's king (96-159), Black's king
// (160-223), White's rooks (224-287), Black's rooks (288-351).
constexpr int egPawnInput(bool white, int sq) { return white ? sq - 8 : 40 + sq; }
constexpr int egKingInput(bool white, int sq) { return white ? 96 + sq : 160 + sq; }
constexpr int egRookInput(bool white, int sq) { return white ? 224 + sq : 288 + sq; }

constexpr int EG_WEIGHT_STRINGS = EG_HIDDEN + 1;
constexpr int NN_CACHE_SIZE = 65536;

struct EndgameNetwork {
    // Stored input by input (all neurons' weights of one input together), so
    // that adding one input is one contiguous row.
    alignas(32) float hiddenWeights[EG_INPUTS][EG_HIDDEN];
    alignas(32) float hiddenBiases[EG_HIDDEN];
    float outputWeights[EG_HIDDEN];
    float outputBias;
};

// Written by any thread without locks. The key is stored mixed with a
// checksum of the sums, so a probe that meets a half-written entry (sums of
// one store, key of another) misses instead of returning foreign sums.
struct NNCacheEntry {
    std::atomic<uint32_t> accumulator[EG_HIDDEN];  // float bits
    std::atomic<uint64_t> key;
};

extern const char* const RPvRP_Weights[EG_WEIGHT_STRINGS];
// The rook-endgame network, the only endgame network.
extern EndgameNetwork EGNetworks;
extern NNCacheEntry NNCaches[NN_CACHE_SIZE];

void initEndgameNN(EndgameNetwork* network, const char* const* weights);
void initEndgameNNs();
// Empties the shared cache; needed whenever the weights change.
void clearEndgameNNCache();

// True when the only pieces besides kings and pawns are rooks, and there is one.
bool endgameNetworkApplies(const Board* board);
// useCache false neither reads nor writes the shared cache.
void computeEndgameNeurons(const Board* board, float neurons[EG_HIDDEN], bool useCache = true);
PackedScore evaluateEndgames(const Board* board, bool useCache = true);
