/*
 * Loads and runs two small networks that correct the evaluation from White's view. Weight texts
 * are parsed into tables with one row per input, so evaluating a position means adding the rows of
 * the pieces present to the biases, dropping negative neurons and weighting the rest. The endgame
 * network also shares its pawn and king sums between threads through a lock-free cache. The
 * weights must be loaded, and that cache cleared, before the first evaluation.
 */
#include "eval/classical/networks.h"

#include <cstdlib>

#include "bitboards/bits.h"
#include "platform/library.h"

void readWeightLine(const char* text, float* out, int count) {
    // Zeroing first lets both early returns below leave a fully defined array. With count 3, the
    // text "3 0.5 -1" yields 0.5, -1, 0.
    for (int i = 0; i < count; i++) out[i] = 0.0f;
    char* end = nullptr;
    std::strtod(text, &end);
    if (end == text) return;
    for (int i = 0; i < count; i++) {
        const char* start = end;
        double value = std::strtod(start, &end);
        // An unmoved end pointer means no further number could be read, at the end of the text or
        // at a token that is not numeric.
        if (end == start) return;
        out[i] = float(value);
    }
}

// The hidden layer of a weight text: one line per neuron, its input weights
// then its bias, stored one row per input.
template <int Inputs, int Hidden>
static void readHiddenLayer(const char* const* weights, float (&hiddenWeights)[Inputs][Hidden],
                            float (&hiddenBiases)[Hidden]) {
    // One slot more than the inputs, for the bias that ends the line.
    float line[Inputs + 1];
    for (int j = 0; j < Hidden; j++) {
        readWeightLine(weights[j], line, Inputs + 1);
        // Turns the text's order around: a line holds one neuron's weights, while the table keeps
        // one input's weights together for adding.
        for (int i = 0; i < Inputs; i++) hiddenWeights[i][j] = line[i];
        hiddenBiases[j] = line[Inputs];
    }
}

// The pawn-king network.
PKNetwork PKNN;

void parsePKNetwork(PKNetwork* network, const char* const* weights) {
    readHiddenLayer(weights, network->hiddenWeights, network->hiddenBiases);
    float line[PK_HIDDEN + 1];
    for (int k = 0; k < PK_OUTPUTS; k++) {
        // The output lines follow the hidden ones, so output k is line PK_HIDDEN + k.
        readWeightLine(weights[PK_HIDDEN + k], line, PK_HIDDEN + 1);
        for (int j = 0; j < PK_HIDDEN; j++) network->outputWeights[k][j] = line[j];
        network->outputBiases[k] = line[PK_HIDDEN];
    }
}

void initPKNetwork(PKNetwork* network) { parsePKNetwork(network, PKWeights); }

static void addRow(float* hidden, const float* row) {
    for (int j = 0; j < PK_HIDDEN; j++) hidden[j] += row[j];
}

// Inputs are either present or absent, so no multiplication is needed in the first layer: the row
// of each king and pawn is simply added to the biases.
PackedScore computePKNetworkWith(const PKNetwork* network, const Board* board) {
    alignas(16) float hidden[PK_HIDDEN];
    for (int j = 0; j < PK_HIDDEN; j++) hidden[j] = network->hiddenBiases[j];

    const Bitboard kings = board->pieces[KING], pawns = board->pieces[PAWN];
    const Bitboard white = board->colours[WHITE];

    for (Bitboard b = kings; b;) {
        int sq = poplsb(&b);
        addRow(hidden, network->hiddenWeights[pkKingInput(testBit(white, sq), sq)]);
    }
    for (Bitboard b = pawns; b;) {
        int sq = poplsb(&b);
        // A pawn on square 12 uses input 4 if white and 116 if black. The layout leaves no room
        // for pawns on the first or last rank, whose indices would fall outside the pawn ranges.
        addRow(hidden, network->hiddenWeights[pkPawnInput(testBit(white, sq), sq)]);
    }

    int outputs[PK_OUTPUTS];
    for (int k = 0; k < PK_OUTPUTS; k++) {
        float out = network->outputBiases[k];
        for (int j = 0; j < PK_HIDDEN; j++)
            if (hidden[j] >= 0.0f) out += hidden[j] * network->outputWeights[k][j];
        outputs[k] = int(out);  // truncation toward zero
    }
    return packScore(outputs[0], outputs[1]);
}

PackedScore computePKNetwork(const Board* board) { return computePKNetworkWith(&PKNN, board); }

// The rook-endgame network.
EndgameNetwork EGNetworks;
NNCacheEntry NNCaches[NN_CACHE_SIZE];

// Leaves the cache alone, so a caller that replaces the weights in EGNetworks must also call
// clearEndgameNNCache.
void initEndgameNN(EndgameNetwork* network, const char* const* weights) {
    readHiddenLayer(weights, network->hiddenWeights, network->hiddenBiases);
    float line[EG_HIDDEN + 1];
    readWeightLine(weights[EG_HIDDEN], line, EG_HIDDEN + 1);
    for (int j = 0; j < EG_HIDDEN; j++) network->outputWeights[j] = line[j];
    network->outputBias = line[EG_HIDDEN];
}

void initEndgameNNs() {
    initEndgameNN(&EGNetworks, RPvRP_Weights);
    clearEndgameNNCache();
}

// Each step is reversible, as the multiplier is odd and the shifted xor can be undone. Two sets of
// sums that differ in a single word therefore never share a checksum.
static uint64_t accumulatorChecksum(const uint32_t bits[EG_HIDDEN]) {
    uint64_t h = 0x6A09E667F3BCC908ull;
    for (int j = 0; j < EG_HIDDEN; j++) {
        h = (h ^ bits[j]) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 31;
    }
    return h;
}

void clearEndgameNNCache() {
    // Slot s is probed only with keys whose low 16 bits are s; give it a stored
    // key that decodes to other low bits, so nothing hits before the first store.
    const uint32_t zeros[EG_HIDDEN] = {};
    const uint64_t checksum = accumulatorChecksum(zeros);
    for (uint64_t s = 0; s < NN_CACHE_SIZE; s++) {
        for (int j = 0; j < EG_HIDDEN; j++) NNCaches[s].accumulator[j].store(0, std::memory_order_relaxed);
        // Slot 6, for example, decodes to key 7, which would be looked up in slot 7 instead.
        NNCaches[s].key.store(checksum ^ (s ^ 1), std::memory_order_relaxed);
    }
}

// Callers should test this first, since the network has no inputs for queens, knights or bishops
// and would silently ignore them.
bool endgameNetworkApplies(const Board* board) {
    return !(board->pieces[QUEEN] | board->pieces[KNIGHT] | board->pieces[BISHOP]) && board->pieces[ROOK];
}

static void addInput(float* neurons, const EndgameNetwork* network, int input) {
    for (int j = 0; j < EG_HIDDEN; j++) neurons[j] += network->hiddenWeights[input][j];
}

// Reads the entry's sums into neurons; false when they belong to another
// position or were torn by a concurrent store.
static bool probeNNCache(const NNCacheEntry* entry, uint64_t key, float neurons[EG_HIDDEN]) {
    uint32_t bits[EG_HIDDEN];
    for (int j = 0; j < EG_HIDDEN; j++) bits[j] = entry->accumulator[j].load(std::memory_order_relaxed);
    // The xor undoes the mixing done by storeNNCache. On a mismatch neurons is left untouched and
    // the caller computes the sums itself.
    if ((entry->key.load(std::memory_order_relaxed) ^ accumulatorChecksum(bits)) != key) return false;
    for (int j = 0; j < EG_HIDDEN; j++) neurons[j] = bit_cast<float>(bits[j]);
    return true;
}

// The sums first, the key last.
static void storeNNCache(NNCacheEntry* entry, uint64_t key, const float neurons[EG_HIDDEN]) {
    uint32_t bits[EG_HIDDEN];
    for (int j = 0; j < EG_HIDDEN; j++) {
        bits[j] = bit_cast<uint32_t>(neurons[j]);
        entry->accumulator[j].store(bits[j], std::memory_order_relaxed);
    }
    // The checksum comes from the local copy, not from the entry, so another thread's sums written
    // in between do not match this key.
    entry->key.store(key ^ accumulatorChecksum(bits), std::memory_order_relaxed);
}

void computeEndgameNeurons(const Board* board, float neurons[EG_HIDDEN], bool useCache) {
    const EndgameNetwork* network = &EGNetworks;
    const Bitboard white = board->colours[WHITE];
    // This hash changes with pawns and kings but not with rooks, which is exactly what the cached
    // sums depend on.
    const uint64_t key = board->pawnKingHash;
    // The mask works as a remainder because the cache size is a power of two.
    NNCacheEntry* entry = &NNCaches[key & (NN_CACHE_SIZE - 1)];

    if (!useCache || !probeNNCache(entry, key, neurons)) {
        for (int j = 0; j < EG_HIDDEN; j++) neurons[j] = network->hiddenBiases[j];
        for (Bitboard b = board->pieces[KING]; b;) {
            int sq = poplsb(&b);
            addInput(neurons, network, egKingInput(testBit(white, sq), sq));
        }
        for (Bitboard b = board->pieces[PAWN]; b;) {
            int sq = poplsb(&b);
            addInput(neurons, network, egPawnInput(testBit(white, sq), sq));
        }
        // Must happen before the rooks are added, or the next position with the same pawns and
        // kings would inherit them.
        if (useCache) storeNNCache(entry, key, neurons);
    }

    // Rooks are never cached: positions sharing pawns and kings share the entry.
    for (Bitboard b = board->pieces[ROOK]; b;) {
        int sq = poplsb(&b);
        addInput(neurons, network, egRookInput(testBit(white, sq), sq));
    }
}

PackedScore evaluateEndgames(const Board* board, bool useCache) {
    const EndgameNetwork* network = &EGNetworks;
    float neurons[EG_HIDDEN];
    computeEndgameNeurons(board, neurons, useCache);

    float out = network->outputBias;
    for (int j = 0; j < EG_HIDDEN; j++)
        if (neurons[j] >= 0.0f) out += neurons[j] * network->outputWeights[j];
    return packScore(0, int(out));  // truncation toward zero
}
