#pragma once
// Network files of any supported layout with deterministic random weights,
// for the tests and for speed measurements: large enough that a missed or
// doubled input shows in every value, small enough that accumulators stay
// mostly between the clipping bounds. The trainer's generator gives the same
// bytes for a seed with every compiler.
#include <cstdint>
#include <vector>

#include "nnue/architecture.h"
#include "train/trainer/random.h"

// A king bucket map for kingBuckets buckets: ranks and (folded, in a
// mirrored network) files grouped evenly.
inline NnueLayout randomNetworkLayout(int kingBuckets, bool mirrored, int hidden, int outputBuckets) {
    NnueLayout layout{};
    layout.kingBuckets = kingBuckets;
    layout.mirrored = mirrored;
    layout.hidden = hidden;
    layout.outputBuckets = outputBuckets;
    for (int sq = 0; sq < NNUE_SQUARES; sq++) {
        const int file = sq % 8, rank = sq / 8;
        const int cell = mirrored ? rank * 4 + (file < 4 ? file : 7 - file) : sq / 2;  // 32 cells either way
        layout.kingBucket[sq] = uint8_t(cell * kingBuckets / 32);
    }
    return layout;
}

inline std::vector<uint8_t> randomNetworkFile(const NnueLayout& layout, bool squared, uint64_t seed) {
    TrainRandom random{seed};
    const auto uniform = [&random](int limit) { return int(random.below(uint64_t(2 * limit + 1))) - limit; };
    const NnueHeader header = nnueHeaderOf(layout, squared ? NNUE_SCRELU : NNUE_CRELU);

    std::vector<uint8_t> bytes(nnueFileBytes(layout));
    nnueWriteHeader(header, bytes.data());
    uint8_t* p = bytes.data() + NNUE_HEADER_BYTES;
    const auto put = [&p](uint32_t value, int size) {
        for (int i = 0; i < size; i++) *p++ = uint8_t(value >> (8 * i));
    };
    for (size_t i = 0; i < nnueFeatureBiasAt(layout); i++) put(uint32_t(uniform(48)), 2);
    for (int i = 0; i < layout.hidden; i++) put(uint32_t(uniform(48) + 64), 2);
    for (size_t i = nnueOutputWeightsAt(layout); i < nnueOutputBiasAt(layout); i++) put(uint32_t(uniform(127)), 2);
    for (int i = 0; i < layout.outputBuckets; i++) put(uint32_t(uniform(NNUE_QA * NNUE_QB * 2)), 4);
    return bytes;
}
