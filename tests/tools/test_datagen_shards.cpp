/*
 * Plays tiny self-play runs and checks that their shards are reproducible, resumable and well
 * formed. runShards is tested on whole folders with their manifest, lock and temporary files,
 * while generateShard and searchFresh are called directly on a one-thread pool. The transposition
 * table is shared by the whole process, so results must not depend on what earlier searches left
 * in it. Engine output is captured and dropped, and outcomes are checked once the capture has
 * ended, because a failure reported during it would be lost too.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "train/data/manifest.h"
#include "train/data/selfplay.h"
#include "train/data/shard_run.h"
#include "movegen/movegen.h"
#include "search/thread.h"
#include "tt/transposition.h"
#include "tablebase_test_support.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// Tiny games: a few hundred nodes a move, two games a shard.
ShardRunConfig tinyRun(uint64_t seed) {
    ShardRunConfig config;
    config.seed = seed;
    // Budgets are a soft and a hard node limit: 150 ends the search between iterations, 600 ends
    // it inside one.
    config.budget = {150, 600};
    config.openingBudget = {100, 400};
    config.gamesPerShard = 2;
    config.frcShare = 0.5;
    config.openings = {"r1bqkbnr/1ppp1ppp/p1n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 4",
                       "r1bqkb1r/pppp1ppp/2n2n2/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 4",
                       "r1bqk1nr/pppp1ppp/2n5/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 4",
                       "r1bqk1nr/ppppbppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 4"};
    config.frc = {"bqnb1rkr/pppppppp/8/8/8/8/PPPPPPPP/BQNB1RKR w HFhf - 0 1",
                  "rknrqbbn/pppppppp/8/8/8/8/PPPPPPPP/RKNRQBBN w DAda - 0 1"};
    return config;
}

// Only the seed and the soft node limit identify a run here; a change to the hard limit or the
// openings would not show in this list. The refusal test looks for the key "nodes" in the error.
std::vector<std::pair<std::string, std::string>> settingsOf(const ShardRunConfig& config) {
    return {{"seed", std::to_string(config.seed)}, {"nodes", std::to_string(config.budget.soft)}};
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool run(const ShardRunConfig& config, const std::string& folder, uint64_t target, std::string* error) {
    // GoogleTest allows one capture per stream at a time, so this helper must not be called while
    // a test holds its own.
    testing::internal::CaptureStdout();  // the search's info lines
    testing::internal::CaptureStderr();  // the progress lines
    const bool ok = runShards(config, settingsOf(config), folder, target, error);
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    return ok;
}

TEST(DatagenShards, ARestartedRunWritesTheSameBytes) {
    initEngineOnce();
    TempDir whole, resumed, other;
    const ShardRunConfig config = tinyRun(11);
    std::string error;
    ASSERT_TRUE(run(config, whole.path, 2, &error)) << error;

    // The target is the folder's total, not a number to add: 1 here and 2 below leave two shards,
    // as the single call with 2 does.
    ASSERT_TRUE(run(config, resumed.path, 1, &error)) << error;
    ASSERT_TRUE(run(tinyRun(12), other.path, 1, &error)) << error;  // another run in between
    // Shard 1 is the next one due, so this looks like a run stopped while writing it. The unnamed
    // stream closes at the end of the statement, which puts the text on disk before the run
    // resumes.
    std::ofstream(resumed.file("shard-000001.tstd.tmp")) << "cut short";
    ASSERT_TRUE(run(config, resumed.path, 2, &error)) << error;
    EXPECT_FALSE(fs::exists(resumed.file("shard-000001.tstd.tmp"))) << "a leftover temporary file is removed";

    Manifest manifest;
    ASSERT_TRUE(readManifest(resumed.file("manifest.txt"), &manifest, &error)) << error;
    ASSERT_EQ(manifest.shards.size(), 2u);
    for (const ShardEntry& shard : manifest.shards) {
        const std::vector<uint8_t> bytes = bytesOf(resumed.file(shard.name));
        EXPECT_EQ(bytes, bytesOf(whole.file(shard.name))) << shard.name;
        std::vector<TrainingRecord> records;
        ASSERT_TRUE(decodeShard(bytes, &records, &error)) << error;
        EXPECT_EQ(records.size(), shard.positions);
        EXPECT_EQ(shard.games, 2u);
        // Two games must give more than 16 records, over eight positions a game on average.
        EXPECT_GT(records.size(), 2u * 8) << "every searched position is kept";
    }
    EXPECT_NE(bytesOf(other.file("shard-000000.tstd")), bytesOf(whole.file("shard-000000.tstd")))
        << "another seed, other games";
}

// A shard must not depend on the searches its process made before it: a
// resumed run starts the shard in a fresh process. The table's age decides
// which entries a full bucket keeps, so a small table shows it.
TEST(DatagenShards, AShardIsTheSameWhateverThePriorSearches) {
    initEngineOnce();
    ASSERT_TRUE(initTT(2));
    ShardRunConfig config = tinyRun(31);
    config.budget = {3000, 12000};
    SearchThread* threads = createThreadPool(1);
    std::vector<TrainingRecord> shards[2];
    for (int run = 0; run < 2; run++) {
        // Ages the table by 1 step before the first shard and by 30 before the second, with the
        // same config and shard argument both times.
        for (int i = 0; i < 1 + 29 * run; i++) updateTT();  // as after other searches
        uint64_t games = 0;
        testing::internal::CaptureStdout();
        shards[run] = generateShard(threads, config, 1, &games);
        testing::internal::GetCapturedStdout();
    }
    freeThreadPool(threads);
    // Resizing comes before the assertions: a failed ASSERT returns at once and would leave later
    // tests with the small table.
    initTT(16);
    // Equal sizes must be established first, since memcmp reads the first vector's length from
    // both.
    ASSERT_EQ(shards[0].size(), shards[1].size());
    EXPECT_EQ(0, std::memcmp(shards[0].data(), shards[1].data(), shards[0].size() * sizeof(TrainingRecord)));
}

TEST(DatagenShards, GamesCarryTheirResultAndAMoveForEveryPosition) {
    initEngineOnce();
    const ShardRunConfig config = tinyRun(21);
    SearchThread* threads = createThreadPool(1);
    uint64_t games = 0;
    testing::internal::CaptureStdout();
    const std::vector<TrainingRecord> records = generateShard(threads, config, 0, &games);
    testing::internal::GetCapturedStdout();
    freeThreadPool(threads);
    ASSERT_FALSE(records.empty());
    int results[3] = {0, 0, 0}, blackToMove = 0;
    for (const TrainingRecord& r : records) {
        ASSERT_TRUE(recordIsValid(r));
        EXPECT_NE(r.move, MOVE_NONE);
        // The board is rebuilt from the record alone, and the move must be found on it by name, so
        // a move stored with the wrong position or castling style shows up.
        Board board = boardFrom(recordToFEN(r), recordIsChess960(r));
        char text[8];
        moveToString(r.move, text, board.chess960);
        EXPECT_NE(moveNamed(board, text), MOVE_NONE) << recordToFEN(r) << " " << text;
        results[recordResult(r)]++;
        blackToMove += recordSideToMove(r);
    }
    // Black counts as 1 and White as 0, so a sum strictly between 0 and the record count means
    // both sides were recorded.
    EXPECT_GT(blackToMove, 0);
    EXPECT_LT(blackToMove, int(records.size()));
    // A game's positions share its result, so two games show at most two results.
    EXPECT_LE((results[0] > 0) + (results[1] > 0) + (results[2] > 0), 2);
}

TEST(DatagenShards, AFolderOfAnotherRunIsRefused) {
    initEngineOnce();
    const ShardRunConfig config = tinyRun(31);
    TempDir dir;
    std::string error;
    ASSERT_TRUE(run(config, dir.path, 1, &error)) << error;
    ShardRunConfig otherNodes = config;
    // The folder was begun with 150 nodes, so asking for 200 must be refused, with the differing
    // setting named.
    otherNodes.budget.soft = 200;
    EXPECT_FALSE(run(otherNodes, dir.path, 2, &error));
    EXPECT_NE(error.find("nodes"), std::string::npos) << error;

    {
        // Without O_CREAT this opens only a lock file the first run left behind. A flock belongs
        // to the open file, not the process, so the run's own open of it conflicts even within
        // this one process.
        const int held = ::open(dir.file("lock").c_str(), O_RDWR);
        ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
        EXPECT_FALSE(run(config, dir.path, 2, &error)) << "a second writer is turned away";
        EXPECT_NE(error.find("another run"), std::string::npos) << error;
        ::close(held);
    }
    // The lock was released by the close above, so this refusal has to come from the missing
    // shard.
    fs::remove(dir.file("shard-000000.tstd"));
    EXPECT_FALSE(run(config, dir.path, 2, &error)) << "a shard the manifest lists is gone";
    EXPECT_NE(error.find("shard-000000"), std::string::npos) << error;
}

TEST(DatagenShards, SoftNodeLimitEndsTheSearchAfterAnIteration) {
    initEngineOnce();
    SearchThread* threads = createThreadPool(1);
    const Board board = boardFrom("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    testing::internal::CaptureStdout();
    // The hard limit of 1000000 is far out of reach, which leaves the soft one to end this search.
    // The node count is read before the next search and before the pool is freed.
    searchFresh(threads, board, {2000, 1000000});
    const uint64_t soft = nodesSearchedThreadPool(threads);
    searchFresh(threads, board, {0, 2000});
    const uint64_t hard = nodesSearchedThreadPool(threads);
    testing::internal::GetCapturedStdout();
    freeThreadPool(threads);
    EXPECT_GE(soft, 2000u);
    EXPECT_LT(soft, 50000u) << "no iteration starts after the soft limit";
    EXPECT_LE(hard, 2100u) << "the hard limit stops within an iteration";
}

}  // namespace
