/*
 * Turns the bytes of a network file into a network record and turns a board into a score with it.
 * Built-in and external networks both pass through nnueParse, which tests every size before it
 * changes the record it was given. Evaluation builds one row of sums per perspective from the
 * pieces on the board, then reduces both rows to a single number with the weights of one output
 * bucket. NnueActive must be filled by nnueInit or nnueLoadFile before it is evaluated, and
 * accumulators made with one network don't fit another.
 */
#include "nnue/network.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "bitboards/bits.h"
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
// Low byte first whatever the host's byte order; the bytes FF FF give 65535 and so -1.
int16_t readI16(const uint8_t* p) { return int16_t(uint16_t(p[0] | p[1] << 8)); }

// Moves the caller's pointer past what it read, so successive calls walk the file in order. It has
// no bounds test and relies on nnueParse having compared the file's length first.
void readI16s(const uint8_t** p, int16_t* out, size_t count) {
    for (size_t i = 0; i < count; i++, *p += 2) out[i] = readI16(*p);
}

bool hasMagic(const uint8_t* bytes, size_t size) {
    return size >= sizeof NNUE_MAGIC && std::memcmp(bytes, NNUE_MAGIC, sizeof NNUE_MAGIC) == 0;
}

// The largest file any supported layout gives.
size_t largestFileBytes() {
    NnueLayout largest{};
    largest.kingBuckets = NNUE_MAX_KING_BUCKETS;
    largest.hidden = NNUE_MAX_HIDDEN;
    largest.outputBuckets = NNUE_MAX_OUTPUT_BUCKETS;
    return nnueFileBytes(largest);
}

// What is left when even the built-in network cannot be read: every value zero.
void installZeroNetwork(NnueNetwork* network) {
    // The zeroed king map sends every king square to bucket 0, the one bucket this layout has.
    network->layout = NnueLayout{};
    network->layout.kingBuckets = 1;
    network->layout.hidden = NNUE_HIDDEN_STEP;
    network->layout.outputBuckets = 1;
    network->activation = NNUE_CRELU;
    network->scale = NNUE_OUTPUT_SCALE;
    network->featureWeights.assign(nnueFeatureBiasAt(network->layout), 0);
    std::memset(network->featureBias, 0, sizeof network->featureBias);
    std::memset(network->outputWeights, 0, sizeof network->outputWeights);
    std::memset(network->outputBias, 0, sizeof network->outputBias);
}

}  // namespace

const char* nnueParse(NnueNetwork* network, const uint8_t* bytes, size_t size) {
    NnueHeader header;
    // The header reader fails both for a wrong magic and for too few bytes; looking at the magic
    // again tells the two apart for the message.
    if (!nnueReadHeader(bytes, size, &header))
        return hasMagic(bytes, size) ? "network file has the wrong length" : "not a network file";
    if (header.version != NNUE_VERSION) {
        // Static because the caller gets a pointer to it; the next file of another version
        // overwrites the text.
        static char message[96];
        std::snprintf(message, sizeof message, "network file version %u is not supported; this engine reads version %u",
                      unsigned(header.version), unsigned(NNUE_VERSION));
        return message;
    }
    NnueLayout layout;
    if (!nnueHeaderLayout(header, &layout)) return "unsupported network sizes or king bucket map";
    if (header.activation > NNUE_SCRELU || header.scale == 0 || header.scale > uint32_t(NNUE_MAX_OUTPUT_SCALE) ||
        header.qa != NNUE_QA || header.qb != NNUE_QB)
        return "unsupported network parameters";
    // Everything below reads without further tests, so the length must match exactly. One king
    // bucket, 16 hidden values and one output bucket need 108 + 2 * 12336 + 4 = 24784 bytes.
    if (size != nnueFileBytes(layout)) return "network file has the wrong length";

    const uint8_t* p = bytes + NNUE_HEADER_BYTES;
    // A new vector, so that a smaller network gives the memory of a larger one back.
    NnueWeights featureWeights(nnueFeatureBiasAt(layout));
    readI16s(&p, featureWeights.data(), featureWeights.size());
    network->featureWeights.swap(featureWeights);
    readI16s(&p, network->featureBias, size_t(layout.hidden));
    // The file packs 2 * hidden weights per bucket, but the array's rows are spaced for the
    // largest hidden size, so each bucket is read separately.
    for (int bucket = 0; bucket < layout.outputBuckets; bucket++)
        readI16s(&p, network->outputWeights[bucket], 2 * size_t(layout.hidden));
    for (int bucket = 0; bucket < layout.outputBuckets; bucket++, p += 4)
        network->outputBias[bucket] = int32_t(readU32(p));
    network->layout = layout;
    network->activation = int(header.activation);
    network->scale = int(header.scale);
    return nullptr;
}

void nnueInit() {
    // The built-in network is checked by the tests; a broken one would leave a zero network.
    if (nnueParse(&NnueActive, NnueEmbedded, NnueEmbeddedSize)) installZeroNetwork(&NnueActive);
}

const char* nnueLoadFile(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return "cannot open the file";
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t got;
    // A file longer than the largest network is rejected without reading it all.
    const size_t limit = largestFileBytes();
    // The size is tested after each read, so an overlong file ends up above the limit and then
    // fails nnueParse's length test.
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && bytes.size() <= limit)
        bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(file);
    const char* error = nnueParse(&Candidate, bytes.data(), bytes.size());
    // No lock is taken here, so no other thread may be evaluating with NnueActive during the swap.
    if (!error) std::swap(NnueActive, Candidate);
    // The candidate's weights are not needed until the next load.
    NnueWeights().swap(Candidate.featureWeights);
    return error;
}

namespace {

void refreshPerspective(const NnueNetwork* network, const Board* board, int perspective, int16_t* values) {
    const int hidden = network->layout.hidden;
    const NnueViewpoint view = nnueViewpoint(network, perspective, kingSquare(board, perspective));
    std::memcpy(values, network->featureBias, sizeof(int16_t) * size_t(hidden));
    for (Bitboard occupied = occupiedSquares(board); occupied;) {
        const int sq = poplsb(&occupied);
        nnueUpdateRow<true>(values, nnueFeatureRow(network, view, perspective, board->squares[sq], sq), hidden);
    }
}

}  // namespace

void nnueRefresh(const NnueNetwork* network, const Board* board, NnueAccumulator* acc) {
    for (int perspective = WHITE; perspective <= BLACK; perspective++)
        refreshPerspective(network, board, perspective, acc->values[perspective]);
}

int nnueBoardOutputBucket(const NnueNetwork* network, const Board* board) {
    // With 8 output buckets each covers 4 piece counts: 2 to 5 pieces give bucket 0, and 32 give
    // 30 / 4 = 7.
    return nnueOutputBucket(popcount(occupiedSquares(board)), network->layout.outputBuckets);
}

int nnueOutput(const NnueNetwork* network, const NnueAccumulator* acc, int sideToMove, int outputBucket) {
    const int hidden = network->layout.hidden;
    const bool squared = network->activation == NNUE_SCRELU;
    const int16_t* weights = network->outputWeights[outputBucket];
    int64_t sum = nnueDot(acc->values[sideToMove], weights, hidden, squared) +
                  nnueDot(acc->values[!sideToMove], weights + hidden, hidden, squared);
    // Squaring leaves one extra factor of QA, which must go before the bias, in units of 1 / (QA *
    // QB), is added. A single value of 255 with weight 64 sums to 4161600, becomes 16320 here, and
    // at scale 400 with no bias gives 400 centipawns.
    if (squared) sum /= NNUE_QA;
    const int64_t value = (sum + network->outputBias[outputBucket]) * network->scale / (NNUE_QA * NNUE_QB);
    // Far from the mate scores whatever the weights.
    return int(value < -20000 ? -20000 : value > 20000 ? 20000 : value);
}

int nnueEvaluateBoard(const NnueNetwork* network, const Board* board) {
    // One per thread, so concurrent calls don't share it; each call refreshes it in full, so
    // nothing carries over from the last board.
    static thread_local NnueAccumulator acc;
    nnueRefresh(network, board, &acc);
    return nnueOutput(network, &acc, board->turn, nnueBoardOutputBucket(network, board));
}
