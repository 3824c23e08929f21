#include "nnue/network.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "nnue/kernels.h"

// Generated at build time from the network file in this directory.
extern const unsigned char NnueEmbedded[];
extern const size_t NnueEmbeddedSize;

int USE_NNUE = USE_NNUE_DEFAULT;
NnueNetwork NnueActive;

namespace {

// A candidate network is read here first, so that a bad file keeps the one in use.
NnueNetwork Candidate;

uint32_t readU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
int16_t readI16(const uint8_t* p) { return int16_t(uint16_t(p[0] | p[1] << 8)); }

void readI16s(const uint8_t** p, int16_t* out, size_t count) {
    for (size_t i = 0; i < count; i++, *p += 2) out[i] = readI16(*p);
}

}  // namespace

const char* nnueParse(NnueNetwork* network, const uint8_t* bytes, size_t size) {
    NnueHeader header;
    if (!nnueReadHeader(bytes, size, &header)) return "not a network file";
    const uint32_t hidden = header.hidden;
    if (header.version != NNUE_VERSION) return "unsupported network version";
    if (header.inputs != NNUE_INPUTS || hidden == 0 || hidden > NNUE_MAX_HIDDEN || hidden % NNUE_HIDDEN_STEP)
        return "unsupported network sizes";
    if (header.activation > NNUE_SCRELU || header.scale == 0 || header.scale > 10000 || header.qa != NNUE_QA ||
        header.qb != NNUE_QB)
        return "unsupported network parameters";
    if (size != nnueFileBytes(int(hidden))) return "network file has the wrong length";

    const uint8_t* p = bytes + NNUE_HEADER_BYTES;
    readI16s(&p, network->featureWeights, nnueFeatureBiasAt(int(hidden)));
    readI16s(&p, network->featureBias, hidden);
    readI16s(&p, network->outputWeights, 2 * hidden);
    network->outputBias = int32_t(readU32(p));
    network->hidden = int(hidden);
    network->activation = int(header.activation);
    network->scale = int(header.scale);
    return nullptr;
}

void nnueInit() {
    // The built-in network is checked by the tests; a broken one would leave a zero network.
    if (nnueParse(&NnueActive, NnueEmbedded, NnueEmbeddedSize)) std::memset(&NnueActive, 0, sizeof NnueActive);
}

const char* nnueLoadFile(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return "cannot open the file";
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t got;
    // A file longer than the largest network is rejected without reading it all.
    const size_t limit = nnueFileBytes(NNUE_MAX_HIDDEN);
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && bytes.size() <= limit)
        bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(file);
    if (const char* error = nnueParse(&Candidate, bytes.data(), bytes.size())) return error;
    std::memcpy(&NnueActive, &Candidate, sizeof Candidate);
    return nullptr;
}

namespace {

const int16_t* featureRow(const NnueNetwork* network, int perspective, int piece, int sq) {
    return network->featureWeights + nnueFeature(perspective, piece, sq) * network->hidden;
}

}  // namespace

void nnueRefresh(const NnueNetwork* network, const Board* board, NnueAccumulator* acc) {
    const int hidden = network->hidden;
    for (int perspective = WHITE; perspective <= BLACK; perspective++) {
        int16_t* values = acc->values[perspective];
        std::memcpy(values, network->featureBias, sizeof(int16_t) * hidden);
        for (int sq = 0; sq < 64; sq++)
            if (board->squares[sq] != EMPTY)
                nnueUpdateRow<true>(values, featureRow(network, perspective, board->squares[sq], sq), hidden);
    }
}

void nnueApplyChanges(const NnueNetwork* network, const PieceChanges* changes, const NnueAccumulator* src,
                      NnueAccumulator* dst) {
    const int hidden = network->hidden;
    for (int perspective = WHITE; perspective <= BLACK; perspective++) {
        int16_t* values = dst->values[perspective];
        if (dst != src) std::memcpy(values, src->values[perspective], sizeof(int16_t) * hidden);
        for (int i = 0; i < changes->count; i++) {
            const int piece = changes->piece[i], from = changes->from[i], to = changes->to[i];
            if (piece == EMPTY) continue;
            if (from != NO_SQUARE) nnueUpdateRow<false>(values, featureRow(network, perspective, piece, from), hidden);
            if (to != NO_SQUARE) nnueUpdateRow<true>(values, featureRow(network, perspective, piece, to), hidden);
        }
    }
}

int nnueOutput(const NnueNetwork* network, const NnueAccumulator* acc, int sideToMove) {
    const int hidden = network->hidden;
    const bool squared = network->activation == NNUE_SCRELU;
    int64_t sum = nnueDot(acc->values[sideToMove], network->outputWeights, hidden, squared)
                + nnueDot(acc->values[!sideToMove], network->outputWeights + hidden, hidden, squared);
    if (squared) sum /= NNUE_QA;
    const int64_t value = (sum + network->outputBias) * network->scale / (NNUE_QA * NNUE_QB);
    // Far from the mate scores whatever the weights.
    return int(value < -20000 ? -20000 : value > 20000 ? 20000 : value);
}

int nnueEvaluateBoard(const NnueNetwork* network, const Board* board) {
    static thread_local NnueAccumulator acc;
    nnueRefresh(network, board, &acc);
    return nnueOutput(network, &acc, board->turn);
}
