// The trainer's data: positions from records, the filters, and the stream of
// shards (every position once an epoch, in an order the seed decides, the
// held-out shards apart).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>

#include "board/board.h"
#include "board/makemove.h"
#include "train/data/board_record.h"
#include "movegen/movegen.h"
#include "train/trainer/positions.h"
#include "train/trainer/stream.h"
#include "tablebase_test_support.h"
#include "test_support.h"

namespace {

// A FEN becomes a record by way of a real Board, so the move's name is looked up in that same
// position. Without a move the record carries MOVE_NONE, which the filter cases below use for a
// position whose move is unknown.
TrainingRecord recordOf(const std::string& fen, int score = 0, const char* move = nullptr, int result = RESULT_DRAW) {
    const Board board = boardFrom(fen);
    return recordFromBoard(&board, score, move ? moveNamed(board, move) : MOVE_NONE, result);
}

// A position's pieces as (square, piece) pairs.
std::set<std::pair<int, int>> piecesOf(const TrainPosition& p) {
    // A set makes the comparison independent of the order in which the two readers list the
    // pieces.
    std::set<std::pair<int, int>> pieces;
    for (int i = 0; i < p.count; i++) pieces.insert({p.squares[i], p.pieces[i]});
    return pieces;
}

// The record's position as the text parser reads the same FEN.
TEST(NnueTrainingData, RecordsGiveThePositionsTheirTextGives) {
    // Tests that build a board call this first; the last two in the file build none and go without
    // it.
    initEngineOnce();
    const char* const lines[] = {
        "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1 | 35 | 0.5",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1 | -20 | 0.0",  // castling rooks
        "8/5k2/8/8/8/8/3QK3/8 b - - 0 1 | 1500 | 1.0",
    };
    // One result per line above, matching its third field: 0.5 is a draw, 0.0 a win for Black, 1.0
    // a win for White. The field is White's result whoever is to move, as the third line shows
    // with Black to move.
    const int results[] = {RESULT_DRAW, RESULT_BLACK_WINS, RESULT_WHITE_WINS};
    for (int i = 0; i < 3; i++) {
        TrainPosition text;
        ASSERT_TRUE(parseTrainLine(lines[i], &text));
        const std::string line = lines[i];
        // The text before the first bar is the FEN. The score is read from just after that bar:
        // atoi skips the space and stops at the next one, so " 35 | 0.5" gives 35.
        const TrainPosition binary =
            positionFromRecord(recordOf(line.substr(0, line.find('|')), std::atoi(line.c_str() + line.find('|') + 1),
                                        nullptr, results[i]));
        EXPECT_EQ(piecesOf(binary), piecesOf(text)) << line;
        EXPECT_EQ(binary.sideToMove, text.sideToMove) << line;
        EXPECT_EQ(binary.score, text.score) << line;
        EXPECT_EQ(binary.result, text.result) << line;
    }
}

// The filters' own check detection against the engine's, on every position
// two plies from the perft suite's.
TEST(NnueTrainingData, CheckDetectionAgreesWithTheEngine) {
    initEngineOnce();
    const std::string suite = readFile(std::string(TESSARYN_TEST_DATA_DIR) + "/perft.epd");
    int positions = 0, checks = 0;
    size_t at = 0;
    while (at < suite.size()) {
        // On a last line without a newline, find gives npos; substr then cuts at the end of the
        // text, and the step below moves to the end so that the loop finishes.
        const size_t end = suite.find('\n', at);
        const std::string line = suite.substr(at, end - at);
        at = end == std::string::npos ? suite.size() : end + 1;
        if (line.empty()) continue;
        const bool chess960 = line.find("960") != std::string::npos;
        // The FEN ends at the first semicolon; what follows it on the line is not used here.
        Board root = boardFrom(line.substr(0, line.find(';')), chess960);
        // No legal chess position has more than 218 moves, so 256 entries are enough.
        Move moves[256], replies[256];
        const int count = genAllLegalMoves(&root, moves);
        for (int i = 0; i < count; i++) {
            Board child = root;
            applyGameMove(&child, moves[i]);
            const int replyCount = genAllLegalMoves(&child, replies);
            // Round -1 checks the child itself, one ply from the root; the later rounds each play
            // one reply on a fresh copy, so no move has to be taken back.
            for (int j = -1; j < replyCount; j++) {
                Board board = child;
                if (j >= 0) applyGameMove(&board, replies[j]);
                const bool engine = attackersToKingSquare(&board) != 0;
                // Stops at the first disagreement and prints its position, instead of repeating
                // one error over thousands of positions.
                ASSERT_EQ(recordSideToMoveInCheck(recordFromBoard(&board, 0, MOVE_NONE, RESULT_DRAW)), engine)
                    << fenOf(board);
                positions++, checks += engine;
            }
        }
    }
    // Without these floors the test would pass on an empty suite, or on one with hardly a check in
    // it, where an answer of "not in check" every time would nearly do.
    EXPECT_GT(positions, 10000);
    EXPECT_GT(checks, 200);
}

TEST(NnueTrainingData, FiltersDropWhatTheyName) {
    initEngineOnce();
    struct Case {
        const char* fen;
        int score;
        const char* move;
        // One verdict even where two filters apply: the king on e1 taking the rook on e2 is both
        // in check and capturing, and is reported as tactical, so the order of the tests inside
        // the filter matters.
        FilterVerdict allOn;  // with every filter on
    } cases[] = {
        {"4k3/8/8/8/8/8/3PP3/4K3 w - - 0 30", 50, "d2d4", FILTER_KEEP},
        {"4k3/8/8/8/8/8/3PP3/4K3 w - - 0 3", 50, "d2d4", FILTER_PLY},   // ply 4
        {"4k3/8/8/8/8/8/3PP3/4K3 b - - 0 5", 50, "e8d7", FILTER_KEEP},  // ply 9
        {"4k3/8/8/8/8/8/3PP3/4K3 w - - 0 30", -701, "d2d4", FILTER_SCORE},
        {"4k3/8/8/8/8/8/3PP3/4K3 w - - 0 30", 700, "d2d4", FILTER_KEEP},  // the limit itself is kept
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 30", 0, "e4d5", FILTER_TACTICAL},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 30", 0, "e5d6", FILTER_TACTICAL},  // en passant
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 30", 0, "b7b8q", FILTER_TACTICAL},
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 30", 0, "e1g1", FILTER_KEEP},   // castling takes no piece
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 30", 0, nullptr, FILTER_KEEP},  // no move known: kept
        {"4k3/8/8/8/8/8/4r3/4K3 w - - 0 30", 0, "e1e2", FILTER_TACTICAL},
        {"4k3/8/8/8/8/8/4r3/4K3 w - - 0 30", 0, "e1d1", FILTER_IN_CHECK},
        {"4k3/8/8/8/1b6/8/8/4K3 w - - 0 30", 0, "e1f2", FILTER_IN_CHECK},
    };
    TrainFilters all;
    all.skipInCheck = all.skipTactical = true;
    all.maxScore = 700;
    // Plies count from the start of the game: White to move at move 3 is ply 4 and is dropped,
    // Black to move at move 5 is ply 9 and is kept.
    all.skipPlies = 8;
    for (const Case& c : cases) {
        const TrainingRecord r = recordOf(c.fen, c.score, c.move);
        // Default filters drop nothing, not even captures or positions in check.
        EXPECT_EQ(filterRecord(r, TrainFilters{}), FILTER_KEEP) << c.fen << " " << (c.move ? c.move : "-");
        EXPECT_EQ(filterRecord(r, all), c.allOn) << c.fen << " " << (c.move ? c.move : "-");
        // Each filter alone drops exactly what it names.
        TrainFilters one;
        // At most one of these applies. A case expected to be kept sets none, so it runs with the
        // default filters again.
        if (c.allOn == FILTER_IN_CHECK) one.skipInCheck = true;
        if (c.allOn == FILTER_TACTICAL) one.skipTactical = true;
        if (c.allOn == FILTER_SCORE) one.maxScore = 700;
        if (c.allOn == FILTER_PLY) one.skipPlies = 8;
        EXPECT_EQ(filterRecord(r, one), c.allOn) << c.fen;
    }
}

// Shards whose records carry their number in the score: shard s holds
// sizes[s] records numbered from the sizes before it.
std::vector<std::string> writeShards(const TempDir& dir, const std::vector<int>& sizes) {
    const TrainingRecord base = recordOf("4k3/8/8/8/8/8/8/4K3 w - - 0 30");
    std::vector<std::string> paths;
    int number = 0;
    for (size_t s = 0; s < sizes.size(); s++) {
        std::vector<TrainingRecord> records;
        // The number runs on across shards: with sizes 70 and 5, shard 0 holds 0 to 69 and shard 1
        // holds 70 to 74. An empty shard uses up no number.
        for (int i = 0; i < sizes[s]; i++, number++) {
            TrainingRecord r = base;
            // The score is 16 bits wide, so the sizes together must stay within 32768 for the
            // numbers to remain distinct.
            r.score = int16_t(number);
            records.push_back(r);
        }
        const std::string path = dir.file("shard-" + std::to_string(s) + ".tstd");
        std::string error;
        // EXPECT rather than ASSERT, since a fatal assertion needs a function that returns void.
        EXPECT_TRUE(writeFileAtomically(path, encodeShard(records), &error)) << error;
        paths.push_back(path);
    }
    return paths;
}

// Reads one epoch from position `from` to its end and returns the record numbers in the order they
// came. It relies on the scores that writeShards put in.
std::vector<int> readEpoch(DataStream* stream, uint64_t epoch, uint64_t from, size_t batch) {
    std::string error;
    std::vector<int> seen;
    EXPECT_TRUE(streamSeek(stream, epoch, from, &error)) << error;
    std::vector<TrainingRecord> records;
    for (;;) {
        EXPECT_TRUE(streamRead(stream, batch, &records, &error)) << error;
        // An empty batch marks the end of the epoch.
        if (records.empty()) break;
        for (const TrainingRecord& r : records) seen.push_back(r.score);
    }
    return seen;
}

TEST(NnueTrainingData, StreamGivesEveryPositionOnceAnEpochInASeededOrder) {
    initEngineOnce();
    TempDir dir;
    // The sizes include an empty shard, shards smaller than a batch of 17, and one larger than the
    // buffer of 100.
    const std::vector<int> sizes = {70, 5, 120, 33, 0, 64, 91, 12};
    const std::vector<std::string> written = writeShards(dir, sizes);
    std::filesystem::create_directories(dir.file("unfinished"));
    std::FILE* partial = std::fopen(dir.file("unfinished/shard-9.tstd.tmp").c_str(), "wb");  // never read
    std::fclose(partial);

    // Each call builds a new stream over the same directory, so two streams share nothing but the
    // files, the seed and the buffer size.
    auto streamOf = [&](uint64_t seed, uint64_t buffer) {
        auto stream = std::make_unique<DataStream>();
        std::string error;
        EXPECT_TRUE(listShards({dir.path}, &stream->shards, &error)) << error;
        stream->seed = seed, stream->buffer = buffer;
        for (const std::string& s : stream->shards) {
            std::vector<TrainingRecord> records;
            EXPECT_TRUE(loadShard(s, TrainFilters{}, &records, nullptr, &error)) << error;
            // The counts go in shard order, so kept[i] belongs to shards[i]; an empty shard adds a
            // zero.
            stream->kept.push_back(records.size());
        }
        return stream;
    };
    const int total = 70 + 5 + 120 + 33 + 64 + 91 + 12;
    auto stream = streamOf(7, 100);
    EXPECT_EQ(stream->shards.size(), sizes.size());
    EXPECT_EQ(streamPositions(*stream), uint64_t(total));
    // 395 is 23 batches of 17 and 4 over, so the check below also fails if the leftover positions
    // are lost.
    const std::vector<int> epoch0 = readEpoch(stream.get(), 0, 0, 17);
    std::vector<int> sorted = epoch0;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> expected(total);
    for (int i = 0; i < total; i++) expected[size_t(i)] = i;
    EXPECT_EQ(sorted, expected) << "not every position exactly once";

    const std::vector<int> epoch1 = readEpoch(stream.get(), 1, 0, 17);
    EXPECT_NE(epoch0, epoch1) << "each epoch has its own order";
    std::vector<int> sorted1 = epoch1;
    std::sort(sorted1.begin(), sorted1.end());
    EXPECT_EQ(sorted1, expected);

    // A new stream read in batches of 5 instead of 17 must give the same order, so the batch size
    // has no say in it either.
    EXPECT_EQ(readEpoch(streamOf(7, 100).get(), 0, 0, 5), epoch0) << "the seed alone decides the order";
    EXPECT_NE(readEpoch(streamOf(8, 100).get(), 0, 0, 17), epoch0);
    // Continued from any position, the epoch goes on as it would have.
    for (uint64_t from : {1, 69, 70, 150, 394})
        EXPECT_EQ(readEpoch(stream.get(), 1, from, 23), std::vector<int>(epoch1.begin() + long(from), epoch1.end()))
            << "from " << from;
    // The whole set shuffled at once: consecutive positions come from
    // anywhere, not in shard order.
    const std::vector<int> whole = readEpoch(streamOf(7, 1000).get(), 0, 0, 50);
    int inOrder = 0;
    // Counts neighbours still in written order. Unshuffled data would give 394 and a random order
    // about 1 on average, so the limit of 20 leaves wide room for chance.
    for (size_t i = 1; i < whole.size(); i++) inOrder += whole[i] == whole[i - 1] + 1;
    EXPECT_LT(inOrder, 20);
}

TEST(NnueTrainingData, HeldOutShardsDependOnTheirSeedAlone) {
    // 5% of 100 shards is 5.
    const std::vector<size_t> held = heldOutShards(100, 0.05, 3);
    EXPECT_EQ(held.size(), 5u);
    EXPECT_EQ(heldOutShards(100, 0.05, 3), held);
    EXPECT_NE(heldOutShards(100, 0.05, 4), held);
    // A share of 0.01 of 10 shards is a tenth of a shard, which is raised to one.
    EXPECT_EQ(heldOutShards(10, 0.01, 3).size(), 1u) << "at least one";
    EXPECT_TRUE(heldOutShards(1, 0.5, 3).empty()) << "never the only shard";
    // A share of zero holds nothing out, so the minimum of one applies only to a share above zero.
    EXPECT_TRUE(heldOutShards(10, 0.0, 3).empty());
}

TEST(NnueTrainingData, ListShardsRefusesAPathThatIsNeither) {
    std::vector<std::string> shards;
    std::string error;
    // A missing path is a failure, not an empty list, and the error has to name the path.
    EXPECT_FALSE(listShards({"/nonexistent/tessaryn-shards"}, &shards, &error));
    EXPECT_NE(error.find("/nonexistent/tessaryn-shards"), std::string::npos);
}

}  // namespace
