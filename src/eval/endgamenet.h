#pragma once
// The rook-endgame network: an endgame correction for positions whose only
// pieces besides kings and pawns are rooks. The first-layer sums over pawns
// and kings are kept in a cache shared by all threads.
#include <atomic>

#include "board/board.h"
#include "eval/score.h"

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
