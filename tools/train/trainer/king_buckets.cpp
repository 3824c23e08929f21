/*
 * Keeps a fixed table of named king-bucket maps and builds, compares and describes the layouts
 * made from them. A name leads to a table entry, and makeLayout turns that entry's drawn squares
 * into the layout's own square order.
 */
#include "train/trainer/king_buckets.h"

#include <cstdio>
#include <cstring>

namespace {

// Each value must stay below its map's bucket count. The empty list of the first map zero-fills,
// putting every square in bucket 0.
const KingBucketMap Maps[] = {
    {"none", 1, {}},
    {"4", 4, {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,
              3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 0, 0, 1, 1, 1, 1, 0, 0}},
    {"8", 8, {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
              6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 4, 4, 5, 5, 5, 5, 4, 4, 0, 1, 2, 3, 3, 2, 1, 0}},
    {"16", 16, {15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 14, 14, 14, 14, 14, 14,
                14, 14, 12, 12, 13, 13, 13, 13, 12, 12, 10, 10, 11, 11, 11, 11, 10, 10, 8,  8,  9,  9,
                9,  9,  8,  8,  4,  5,  6,  7,  7,  6,  5,  4,  0,  1,  2,  3,  3,  2,  1,  0}},
};

}  // namespace

// The match is exact. The pointer leads into the static table, so it stays valid and must not be
// freed.
const KingBucketMap* findKingBucketMap(const std::string& name) {
    for (const KingBucketMap& map : Maps)
        if (name == map.name) return &map;
    return nullptr;
}

std::string kingBucketMapNames() {
    std::string names;
    for (const KingBucketMap& map : Maps) {
        if (!names.empty()) names += '|';
        names += map.name;
    }
    return names;
}

NnueLayout makeLayout(const KingBucketMap& map, bool mirrored, int hidden, int outputBuckets) {
    NnueLayout layout{map.buckets, mirrored, hidden, outputBuckets, {}};
    // Flips the ranks, as layouts start at a1: square 4 (e1) reads drawn[60], which is bucket 3 in
    // the map "8".
    for (int sq = 0; sq < NNUE_SQUARES; sq++) layout.kingBucket[sq] = map.drawn[(7 - sq / 8) * 8 + sq % 8];
    return layout;
}

bool sameLayout(const NnueLayout& a, const NnueLayout& b) {
    return a.kingBuckets == b.kingBuckets && a.mirrored == b.mirrored && a.hidden == b.hidden &&
           a.outputBuckets == b.outputBuckets && std::memcmp(a.kingBucket, b.kingBucket, NNUE_SQUARES) == 0;
}

std::string describeLayout(const NnueLayout& layout) {
    char text[160];
    // Gives, for example, "8 king buckets mirrored, 256 hidden, 1 output bucket"; snprintf cuts a
    // longer text to fit.
    std::snprintf(text, sizeof text, "%d king bucket%s%s, %d hidden, %d output bucket%s", layout.kingBuckets,
                  layout.kingBuckets == 1 ? "" : "s", layout.mirrored ? " mirrored" : "", layout.hidden,
                  layout.outputBuckets, layout.outputBuckets == 1 ? "" : "s");
    return text;
}
