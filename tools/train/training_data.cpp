// The binary training data from the command line: convert text data
// ("FEN | score | result", score and result from White's view) to shards,
// check shards, print their positions.
//
//   build/training-data convert --out-dir DIR [--positions-per-shard 1000000] FILE...
//   build/training-data check PATH...      (shards, or folders searched for them)
//   build/training-data dump SHARD [--limit N]
//
// convert writes DIR/shard-NNNNNN.tstd and DIR/manifest.txt, the lines in
// order; malformed lines are counted and skipped.
// The converted positions have no best move (0). check prints each shard's
// positions and the totals, and fails when any shard is unreadable; dump
// prints "FEN | score | result | move" lines.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/board.h"
#include "train/data/convert_text.h"
#include "train/data/training_format.h"
#include "movegen/movegen.h"
#include "uci/uci.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: training-data convert --out-dir DIR [--positions-per-shard N] FILE...\n"
                 "       training-data check PATH...\n"
                 "       training-data dump SHARD [--limit N]\n");
    return 2;
}

int convert(int argc, char** argv) {
    std::string folder;
    uint64_t perShard = 1000000;
    std::vector<std::string> inputs;
    for (int i = 2; i < argc; i++) {
        const std::string arg = argv[i];
        if (arg == "--out-dir" && i + 1 < argc) folder = argv[++i];
        else if (arg == "--positions-per-shard" && i + 1 < argc) perShard = std::strtoull(argv[++i], nullptr, 10);
        else inputs.push_back(arg);
    }
    if (folder.empty() || inputs.empty() || perShard == 0) return usage();
    ConversionCounts counts;
    std::string error;
    if (!convertTextFiles(inputs, folder, perShard, &counts, &error)) {
        std::fprintf(stderr, "training-data: %s\n", error.c_str());
        return 1;
    }
    std::printf("%llu lines, %llu skipped, %llu shards\n", (unsigned long long)counts.lines,
                (unsigned long long)counts.skipped, (unsigned long long)counts.shards);
    return 0;
}

int check(int argc, char** argv) {
    uint64_t shards = 0, positions = 0, bad = 0;
    std::vector<TrainingRecord> records;
    std::string error;
    for (int i = 2; i < argc; i++)
        for (const std::string& shard : findShards(argv[i])) {
            shards++;
            if (!readShard(shard, &records, &error)) {
                bad++;
                std::printf("%s: BAD: %s\n", shard.c_str(), error.c_str());
                continue;
            }
            positions += records.size();
        }
    std::printf("%llu shards, %llu positions, %llu unreadable\n", (unsigned long long)shards,
                (unsigned long long)positions, (unsigned long long)bad);
    return argc > 2 && bad == 0 ? 0 : 1;
}

int dump(int argc, char** argv) {
    if (argc < 3) return usage();
    uint64_t limit = argc >= 5 && std::string(argv[3]) == "--limit" ? std::strtoull(argv[4], nullptr, 10) : ~0ull;
    std::vector<TrainingRecord> records;
    std::string error;
    if (!readShard(argv[2], &records, &error)) {
        std::fprintf(stderr, "training-data: %s\n", error.c_str());
        return 1;
    }
    static const char* const results[] = {"0.0", "0.5", "1.0"};
    for (size_t i = 0; i < records.size() && i < limit; i++) {
        const TrainingRecord& r = records[i];
        char move[8] = "0000";
        if (r.move) {
            Board board;
            if (!boardFromFEN(&board, recordToFEN(r).c_str(), recordIsChess960(r)))
                moveToString(r.move, move, board.chess960);
        }
        std::printf("%s | %d | %s | %s\n", recordToFEN(r).c_str(), r.score, results[recordResult(r)], move);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    initEngine();
    const std::string command = argv[1];
    if (command == "convert") return convert(argc, argv);
    if (command == "check") return check(argc, argv);
    if (command == "dump") return dump(argc, argv);
    return usage();
}
