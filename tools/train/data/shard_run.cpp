/*
 * Plays self-play games and stores their positions as numbered shards in a folder that can be
 * taken up again after a stop. runShards locks the folder; continueShards then clears temporary
 * files, checks the manifest and its shards, and makes the shards still wanted in order. Random
 * numbers come from a generator seeded by run seed and shard number, and each game starts from a
 * fresh search state, so a shard does not depend on those before it. The manifest records
 * progress: a shard it does not list is made again.
 */
#include "train/data/shard_run.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "train/data/board_record.h"
#include "train/data/manifest.h"
#include "movegen/movegen.h"
#include "search/thread.h"

namespace {

// splitmix64: spreads (seed, shard) pairs over unrelated generator states.
uint64_t mix(uint64_t x) {
    // Without this step an input of zero would stay zero through the rest.
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A uniform number in [0, 1) the same on every standard library.
double uniform(std::mt19937_64& rng) { return double(rng() >> 11) * 0x1.0p-53; }

// A book line (or a Chess960 start) with random plies on top that a shallow
// search scores within the limit; after many tries any playable one.
Board chooseOpening(SearchThread* threads, const ShardRunConfig& config, std::mt19937_64& rng) {
    constexpr int SCORED_TRIES = 1000;
    Move moves[MOVE_LIST_SIZE];
    for (int tries = 0;; tries++) {
        const bool isFrc = !config.frc.empty() && uniform(rng) < config.frcShare;
        const std::vector<std::string>& book = isFrc ? config.frc : config.openings;
        Board board;
        if (boardFromFEN(&board, book[rng() % book.size()].c_str(), isFrc)) continue;
        // One ply more or less changes who is to move, so a book line leads to openings for both
        // sides.
        const int plies = config.randomPlies + int(rng() % 2);
        bool playable = true;
        for (int i = 0; i < plies && playable; i++) playable = playRandomPly(&board, rng);
        // A position with no legal move would end its game before a single record. Only a playable
        // position leaves the loop, so the book must lead to one.
        if (!playable || genAllLegalMoves(&board, moves) == 0) continue;
        if (tries >= SCORED_TRIES) return board;
        // The score is from the side to move's view, so the limit is tested on its size.
        if (std::abs(searchFresh(threads, board, config.openingBudget).score) <= config.openingLimit) return board;
    }
}

// Exact comparison works because playGame returns the literals 1, 0.5 and 0.
int resultCode(double whiteResult) {
    return whiteResult == 1.0 ? RESULT_WHITE_WINS : whiteResult == 0.0 ? RESULT_BLACK_WINS : RESULT_DRAW;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool fail(std::string* error, const std::string& why) {
    *error = why;
    return false;
}

// The manifest's shards must all be there, whole: the next shard follows the last.
bool checkShards(const std::string& folder, const Manifest& manifest, std::string* error) {
    for (size_t i = 0; i < manifest.shards.size(); i++) {
        const ShardEntry& shard = manifest.shards[i];
        std::error_code code;
        const uint64_t size = std::filesystem::file_size(folder + "/" + shard.name, code);
        if (shard.name != shardName(i)) return fail(error, folder + ": manifest entry " + shard.name + " out of order");
        // Only the length is compared here; the checksum is tested when decodeShard reads the
        // file.
        if (code || size != TRAINING_HEADER_BYTES + TRAINING_RECORD_BYTES * shard.positions)
            return fail(error, folder + "/" + shard.name + ": missing or not the size the manifest states");
    }
    return true;
}

}  // namespace

std::vector<TrainingRecord> generateShard(SearchThread* threads, const ShardRunConfig& config, uint64_t index,
                                          uint64_t* games) {
    // The index is mixed before the XOR: plain seed ^ index would give seed 1, shard 2 and seed 2,
    // shard 1 the same state, since both make 3.
    std::mt19937_64 rng(mix(config.seed ^ mix(index)));
    std::vector<TrainingRecord> records;
    for (int game = 0; game < config.gamesPerShard; game++) {
        const Board start = chooseOpening(threads, config, rng);
        const size_t first = records.size();
        // The result is known only after the last move, so records go in as draws and the loop
        // below rewrites those from first on.
        const double result = playGame(threads, start, config.budget, [&](const Board& board, int score, Move best) {
            records.push_back(recordFromBoard(&board, score, best, RESULT_DRAW));
        });
        for (size_t i = first; i < records.size(); i++) setRecordResult(&records[i], resultCode(result));
    }
    *games = uint64_t(config.gamesPerShard);
    return records;
}

std::string runFolder(const std::string& dataDir, uint64_t seed) { return dataDir + "/seed-" + std::to_string(seed); }

// Continues the run in folder, which this process has locked.
static bool continueShards(const ShardRunConfig& config,
                           const std::vector<std::pair<std::string, std::string>>& settings, const std::string& folder,
                           uint64_t target, std::string* error) {
    // Deleting these relies on the lock: without it they could be another run's writes in
    // progress.
    std::error_code code;
    for (const auto& entry : std::filesystem::directory_iterator(folder, code))
        if (isTemporaryName(entry.path().filename().string())) std::filesystem::remove(entry.path(), code);

    const std::string manifestPath = folder + "/manifest.txt";
    Manifest manifest;
    if (std::filesystem::exists(manifestPath)) {
        if (!readManifest(manifestPath, &manifest, error)) return false;
        const std::string difference = settingsDifference(manifest.settings, settings);
        if (!difference.empty()) return fail(error, folder + ": " + difference);
        if (!checkShards(folder, manifest, error)) return false;
    } else {
        manifest.settings = settings;
        // Stored before any shard, so that a run stopped early can still have its settings
        // compared.
        if (!writeManifest(manifestPath, manifest, error)) return false;
    }

    SearchThread* threads = createThreadPool(1);
    if (!threads) return fail(error, "no search thread");
    bool written = true;
    // Three listed shards and a target of five make indices 3 and 4; a target already reached
    // makes none.
    for (uint64_t index = manifest.shards.size(); index < target && written; index++) {
        const auto start = std::chrono::steady_clock::now();
        uint64_t games = 0;
        const std::vector<TrainingRecord> records = generateShard(threads, config, index, &games);
        const std::vector<uint8_t> bytes = encodeShard(records);
        // The time covers play and encoding, not the write to disk.
        const ShardEntry entry{shardName(index), games, records.size(), shardChecksum(records), secondsSince(start)};
        // File first, then manifest: a stop between the two leaves an unlisted shard, which the
        // next run makes again under the same name.
        written = writeFileAtomically(folder + "/" + entry.name, bytes, error);
        if (written) {
            manifest.shards.push_back(entry);
            written = writeManifest(manifestPath, manifest, error);
        }
        if (written)
            std::fprintf(stderr, "%s: %s, %llu games, %llu positions, %.0f positions/s\n", folder.c_str(),
                         entry.name.c_str(), (unsigned long long)games, (unsigned long long)entry.positions,
                         double(entry.positions) / std::max(entry.seconds, 1e-3));
    }
    freeThreadPool(threads);
    if (written) std::fprintf(stderr, "%s: %zu shards, the target\n", folder.c_str(), manifest.shards.size());
    return written;
}

bool runShards(const ShardRunConfig& config, const std::vector<std::pair<std::string, std::string>>& settings,
               const std::string& folder, uint64_t target, std::string* error) {
    // chooseOpening takes a remainder by the book's size, which must not be zero.
    if (config.openings.empty()) return fail(error, "no openings");
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    if (code) return fail(error, folder + ": cannot be created");
    // One writer a folder: the lock goes with the process, however it ends.
    const int lock = ::open((folder + "/lock").c_str(), O_RDWR | O_CREAT, 0644);
    // LOCK_NB makes a second run fail at once instead of waiting for the first.
    if (lock < 0 || ::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        if (lock >= 0) ::close(lock);
        return fail(error, folder + ": another run is writing there");
    }
    const bool done = continueShards(config, settings, folder, target, error);
    ::close(lock);
    return done;
}
