#pragma once
// The king-bucket maps the trainer offers, by name, and the network layouts
// made with them. A map gives the bucket of every square of the
// perspective's king, seen from its own side (rank 1 its back rank). Every
// map is symmetric across files d and e, so a mirrored network sees the same
// bucket on both halves, and finer near the back rank, where the king stands
// most and the pieces around it matter most.
#include <cstdint>
#include <string>

#include "nnue/architecture.h"

struct KingBucketMap {
    const char* name;
    int buckets;
    uint8_t drawn[NNUE_SQUARES];  // rank 8 first, files a to h, as a board is drawn
};

// The map of that name, or nullptr.
const KingBucketMap* findKingBucketMap(const std::string& name);

// The names, separated by '|', for messages.
std::string kingBucketMapNames();

// The layout of a network with that map.
NnueLayout makeLayout(const KingBucketMap& map, bool mirrored, int hidden, int outputBuckets);

bool sameLayout(const NnueLayout& a, const NnueLayout& b);

// The layout in words, for logs and messages.
std::string describeLayout(const NnueLayout& layout);
