// Writes a network file with deterministic random weights.
//
//   random-network OUT KING_BUCKETS mirrored|plain HIDDEN OUTPUT_BUCKETS crelu|screlu SEED
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "train/random_network.h"

// Builds a header from the arguments, has its sizes checked, then generates the whole file in
// memory and writes it out, so bad sizes never touch OUT.
int main(int argc, char** argv) {
    if (argc != 8) {
        std::fprintf(stderr,
                     "usage: random-network OUT KING_BUCKETS mirrored|plain HIDDEN OUTPUT_BUCKETS crelu|screlu SEED\n");
        return 2;
    }
    NnueHeader header{};
    header.version = NNUE_VERSION;
    header.bucketInputs = NNUE_BUCKET_INPUTS;
    header.kingBuckets = uint32_t(std::atoi(argv[2]));
    header.mirrored = std::strcmp(argv[3], "mirrored") == 0;
    header.hidden = uint32_t(std::atoi(argv[4]));
    header.outputBuckets = uint32_t(std::atoi(argv[5]));
    NnueLayout layout;
    if (!nnueHeaderLayout(header, &layout)) {
        std::fprintf(stderr, "random-network: unsupported sizes\n");
        return 2;
    }
    // The header's king bucket map was left zeroed; this rebuilds the layout with a filled one.
    // With 4 mirrored buckets, h8 folds to cell 28 and gets bucket 28 * 4 / 32 = 3.
    layout = randomNetworkLayout(layout.kingBuckets, layout.mirrored, layout.hidden, layout.outputBuckets);
    const std::vector<uint8_t> bytes =
        randomNetworkFile(layout, std::strcmp(argv[6], "screlu") == 0, std::strtoull(argv[7], nullptr, 10));
    std::FILE* out = std::fopen(argv[1], "wb");
    // Buffered bytes may reach the disk only in fclose, so its result counts as part of the write.
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "random-network: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
