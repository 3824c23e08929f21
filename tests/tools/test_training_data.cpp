/*
 * Checks that chess positions survive being packed into fixed-size records, stored in shard files
 * and listed in a manifest. The tests climb from the bottom up: one record through its bytes, a
 * whole shard through memory and disk, then text files converted into a directory of shards that a
 * manifest describes. One table of positions feeds both the record test and sampleRecords, which
 * supplies the shard tests. The tests that build boards call initEngineOnce first; the manifest
 * test works on plain values and goes without.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "train/data/board_record.h"
#include "train/data/convert_text.h"
#include "train/data/manifest.h"
#include "train/data/training_format.h"
#include "tablebase_test_support.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

struct RoundTripCase {
    const char* fen;
    bool chess960;
};

// Two users depend on this table: the round-trip test walks it directly, and sampleRecords turns
// it into eight records in the same order. DamagedShardsAreRefusedWhole spoils the second of them,
// so at least two rows must stay.
const RoundTripCase RoundTrips[] = {
    {StartPosition, false},                                                       // all 32 men
    {"r3k2r/8/8/8/8/8/8/R3K2R b Kq - 3 20", false},                               // some rights, Black
    {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", false},     // en passant, White
    {"rnbqkbnr/pppp1ppp/8/8/3Pp3/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 3", false},      // en passant, Black
    {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", true},  // Chess960 rights
    {"2r1kr2/8/8/8/8/8/8/1R2K1R1 b Gc - 0 1", true},                              // inner rooks, one each
    {"rknrqbbn/pppppppp/8/8/8/8/PPPPPPPP/RKNRQBBN w DAda - 0 1", true},           // a Chess960 start
    {"8/1Q6/8/8/8/2k5/8/QQK5 b - - 99 300", false},                               // promoted men, counters
};

TEST(TrainingData, RecordsRoundTripThroughTheirBytes) {
    initEngineOnce();
    for (const RoundTripCase& c : RoundTrips) {
        const Board board = boardFrom(c.fen, c.chess960);
        // The score is negative to show that its sign survives the bytes. The same move number
        // goes with each position, so it stands for carried bits rather than a move found on the
        // board. The check for 77 below also relies on MOVE_NONE being zero.
        const TrainingRecord record = recordFromBoard(&board, -1234, MOVE_NONE + 77, RESULT_BLACK_WINS);
        uint8_t bytes[TRAINING_RECORD_BYTES];
        encodeRecord(record, bytes);
        const TrainingRecord back = decodeRecord(bytes);
        ASSERT_TRUE(recordIsValid(back)) << c.fen;
        EXPECT_EQ(back.score, -1234) << c.fen;
        EXPECT_EQ(back.move, 77) << c.fen;
        EXPECT_EQ(recordResult(back), RESULT_BLACK_WINS) << c.fen;
        EXPECT_EQ(recordSideToMove(back), board.turn) << c.fen;
        EXPECT_EQ(recordToFEN(back), fenOf(board)) << c.fen;
        expectSamePosition(boardFrom(recordToFEN(back), recordIsChess960(back)), board, c.fen);
    }
}

// Capture and promotion are worked out from the stored board plus the move. Occupancy of the
// target square is not enough: en passant e5f6 lands on an empty square yet captures, while
// castling is the king moving onto its own rook and must not count.
TEST(TrainingData, MoveKindsFollowFromBoardAndMove) {
    initEngineOnce();
    struct Case {
        const char* fen;
        const char* move;
        bool capture, promotion;
    } cases[] = {
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "e5f6", true, false},  // en passant
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "e5e6", false, false},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", false, false},  // castling: king onto its rook
        {"1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8q", true, true},
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8n", false, true},
        {"4k3/8/8/3p4/4N3/8/8/4K3 w - - 0 1", "e4d6", false, false},
        {"4k3/8/8/3p4/4N3/8/8/4K3 b - - 0 1", "d5e4", true, false},
    };
    for (const Case& c : cases) {
        const Board board = boardFrom(c.fen);
        const TrainingRecord record = recordFromBoard(&board, 0, moveNamed(board, c.move), RESULT_DRAW);
        EXPECT_EQ(recordMoveIsCapture(record), c.capture) << c.fen << " " << c.move;
        EXPECT_EQ(recordMoveIsPromotion(record), c.promotion) << c.fen << " " << c.move;
    }
}

// Scores rise by 37 from -100, giving -100, -63, -26 and so on up to 159 for the eighth record, so
// a record out of place shows by its score. The callers have already run initEngineOnce, which
// this helper leaves to them.
std::vector<TrainingRecord> sampleRecords() {
    std::vector<TrainingRecord> records;
    for (const RoundTripCase& c : RoundTrips) {
        const Board board = boardFrom(c.fen, c.chess960);
        records.push_back(recordFromBoard(&board, int(records.size()) * 37 - 100, 0, RESULT_WHITE_WINS));
    }
    return records;
}

TEST(TrainingData, ShardsKeepTheirRecordsInOrder) {
    initEngineOnce();
    const std::vector<TrainingRecord> records = sampleRecords();
    TempDir dir;
    std::string error;
    ASSERT_TRUE(writeFileAtomically(dir.file("a.tstd"), encodeShard(records), &error)) << error;
    EXPECT_FALSE(fs::exists(dir.file("a.tstd.tmp"))) << "the temporary name is renamed";
    std::vector<TrainingRecord> back;
    ASSERT_TRUE(readShard(dir.file("a.tstd"), &back, &error)) << error;
    ASSERT_EQ(back.size(), records.size());
    for (size_t i = 0; i < records.size(); i++) {
        EXPECT_EQ(recordToFEN(back[i]), recordToFEN(records[i]));
        EXPECT_EQ(back[i].score, records[i].score);
    }
    ASSERT_TRUE(decodeShard(encodeShard({}), &back, &error)) << "an empty shard is a shard";
    EXPECT_TRUE(back.empty());
}

TEST(TrainingData, DamagedShardsAreRefusedWhole) {
    initEngineOnce();
    const std::vector<uint8_t> good = encodeShard(sampleRecords());
    auto truncated = good;
    truncated.pop_back();
    auto extended = good;
    extended.push_back(0);
    auto flipped = good;
    // One bit changes inside the record bytes while the length stays right, so the size test
    // passes and the checksum has to catch it.
    flipped[TRAINING_HEADER_BYTES + 40] ^= 4;
    auto magic = good;
    magic[0] = 'X';
    auto version = good;
    version[4] = 2;
    auto headerOnly = good;
    // The header still belongs to a shard with eight records, so cutting them off is a size error,
    // unlike the shard encoded from no records, which decodes.
    headerOnly.resize(TRAINING_HEADER_BYTES);
    // A bad nibble under a correct checksum: a writer's fault, not a disk's.
    std::vector<TrainingRecord> records = sampleRecords();
    // The record is spoiled before encoding, so the checksum is computed over the bad byte and
    // matches. That leaves the check of the records themselves to refuse it, and its message
    // counts from zero: records[1] is reported as record 1.
    records[1].pieces[0] = 0x77;
    const auto invalid = encodeShard(records);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"truncated", truncated, "size"},           {"a byte too many", extended, "size"},
        {"a flipped bit", flipped, "checksum"},     {"another magic", magic, "not a training data shard"},
        {"another version", version, "version"},    {"records missing", headerOnly, "size"},
        {"an invalid record", invalid, "record 1"}, {"empty", {}, "not a training data shard"},
    };
    for (const Case& c : cases) {
        // The output starts with eight records, so an empty vector at the end proves that the
        // failed decode cleared it.
        std::vector<TrainingRecord> back = sampleRecords();
        std::string error;
        EXPECT_FALSE(decodeShard(c.bytes, &back, &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_TRUE(back.empty()) << c.what << ": nothing half-read";
    }
}

TEST(TrainingData, UnfinishedWritesAreNeverRead) {
    initEngineOnce();
    TempDir dir;
    std::ofstream(dir.file("b.tstd.tmp"), std::ios::binary).write("x", 1);
    const std::vector<uint8_t> bytes = encodeShard(sampleRecords());
    // The stream is a temporary that closes at the end of this statement, so the whole shard is on
    // disk before readShard tries it. Its refusal then comes from the name, not from the contents.
    std::ofstream(dir.file("c.tstd.tmp"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::vector<TrainingRecord> back;
    std::string error;
    EXPECT_FALSE(readShard(dir.file("c.tstd.tmp"), &back, &error)) << "even a complete one under that name";
    EXPECT_FALSE(readShard(dir.file("missing.tstd"), &back, &error));

    fs::create_directories(dir.file("sub"));
    ASSERT_TRUE(writeFileAtomically(dir.file("sub/d.tstd"), bytes, &error)) << error;
    ASSERT_TRUE(writeFileAtomically(dir.file("a.tstd"), bytes, &error)) << error;
    std::ofstream(dir.file("manifest.txt")) << "not a shard";
    // The shard in the subdirectory was written first but is listed second, so the search descends
    // into directories and its order does not follow the order of writing.
    EXPECT_EQ(findShards(dir.path), (std::vector<std::string>{dir.file("a.tstd"), dir.file("sub/d.tstd")}))
        << "the shards alone, no temporary file";
}

// A line is accepted with or without spaces around the bars and with a trailing carriage return.
// The score must be a whole number in range, so 12.5 and 1e30 are refused, and so is a result of
// 0.7.
TEST(TrainingData, TextLinesConvertOrAreRefused) {
    initEngineOnce();
    struct Case {
        const char* line;
        bool accepted;
        int score, result;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1 | 35 | 0.5", true, 35, RESULT_DRAW},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1 | -1999 | 1.0", true, -1999, RESULT_WHITE_WINS},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1|12|0.0\r", true, 12, RESULT_BLACK_WINS},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1 | 12", false, 0, 0},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1 | twelve | 0.5", false, 0, 0},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1 | 12.5 | 0.5", false, 0, 0},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1 | 12 | 0.7", false, 0, 0},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1 | 1e30 | 0.5", false, 0, 0},
        {"8/8/8/8/8/8/8/4K2R w - - 0 1 | 12 | 0.5", false, 0, 0},  // one king
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        TrainingRecord record;
        std::string error;
        EXPECT_EQ(recordFromTextLine(c.line, &record, &error), c.accepted) << c.line;
        if (!c.accepted) continue;
        EXPECT_EQ(record.score, c.score) << c.line;
        EXPECT_EQ(recordResult(record), c.result) << c.line;
        EXPECT_EQ(record.move, MOVE_NONE) << c.line;
    }
}

TEST(TrainingData, TextFilesConvertToShardsInOrder) {
    initEngineOnce();
    const std::string fixture = std::string(TESSARYN_TEST_DATA_DIR) + "/training_text_sample.txt";
    std::vector<std::string> expected;  // the FENs of the lines that are positions, as the board writes them
    {
        std::ifstream in(fixture);
        std::string line, error;
        TrainingRecord record;
        while (std::getline(in, line))
            if (recordFromTextLine(line, &record, &error))
                expected.push_back(fenOf(boardFrom(line.substr(0, line.find('|')))));
    }
    // Five positions read twice make ten, which at four per shard fills two shards and starts a
    // third.
    ASSERT_GE(expected.size(), 5u);
    TempDir dir;
    ConversionCounts counts;
    std::string error;
    ASSERT_TRUE(convertTextFiles({fixture, fixture}, dir.path, 4, &counts, &error)) << error;
    EXPECT_EQ(counts.lines - counts.skipped, 2 * expected.size());
    EXPECT_GT(counts.skipped, 0u) << "the fixture has malformed lines";
    // Division rounded up, so a last shard that is not full still counts: 10 positions give 13 / 4
    // = 3.
    EXPECT_EQ(counts.shards, (2 * expected.size() + 3) / 4);

    Manifest manifest;
    ASSERT_TRUE(readManifest(dir.file("manifest.txt"), &manifest, &error)) << error;
    ASSERT_EQ(manifest.shards.size(), counts.shards);
    std::vector<std::string> fens;
    for (const ShardEntry& shard : manifest.shards) {
        std::vector<TrainingRecord> records;
        ASSERT_TRUE(readShard(dir.file(shard.name), &records, &error)) << error;
        EXPECT_EQ(records.size(), shard.positions);
        // The manifest's checksum is compared with one computed afresh from the records read back,
        // which ties the entry to its file.
        EXPECT_EQ(shardChecksum(records), shard.checksum);
        for (const TrainingRecord& r : records) fens.push_back(recordToFEN(r));
    }
    ASSERT_EQ(fens.size(), 2 * expected.size());
    // The modulo starts the expected list again for the second copy of the input: with five
    // positions, fens[5] is compared with expected[0].
    for (size_t i = 0; i < fens.size(); i++) EXPECT_EQ(fens[i], expected[i % expected.size()]) << i;
    EXPECT_FALSE(convertTextFiles({fixture}, dir.path, 4, &counts, &error)) << "converted data is not overwritten";
    EXPECT_FALSE(convertTextFiles({dir.file("missing.txt")}, dir.file("other"), 4, &counts, &error));
}

// Parsing the written text must give back the settings and the shard's name, count and checksum.
// The checksum is long enough that a reader keeping it in 32 bits or in a double would fail.
TEST(TrainingData, ManifestsRoundTripAndRefuseDamage) {
    Manifest manifest;
    manifest.settings = {{"seed", "7"}, {"openings", "book.epd 3 lines fnv1a64:00ff"}};
    manifest.shards = {{"shard-000000.tstd", 250, 31000, 0x0123456789abcdefull, 12.5}};
    Manifest back;
    std::string error;
    ASSERT_TRUE(parseManifest(manifestText(manifest), &back, &error)) << error;
    EXPECT_EQ(back.settings, manifest.settings);
    ASSERT_EQ(back.shards.size(), 1u);
    EXPECT_EQ(back.shards[0].name, "shard-000000.tstd");
    EXPECT_EQ(back.shards[0].positions, 31000u);
    EXPECT_EQ(back.shards[0].checksum, 0x0123456789abcdefull);
    EXPECT_EQ(settingsDifference(back.settings, manifest.settings), "");
    EXPECT_NE(settingsDifference(back.settings, {{"seed", "8"}, {"openings", "book.epd 3 lines fnv1a64:00ff"}}), "");
    EXPECT_NE(settingsDifference(back.settings, {{"seed", "7"}}), "");

    const std::string text = manifestText(manifest);
    // The damaged texts lack their first letter, end in a shard line without its remaining fields,
    // hold an unknown key, or lose their last ten characters.
    for (const std::string& damaged :
         {text.substr(1), text + "shard x games 1\n", text + "bogus 1\n", text.substr(0, text.size() - 10) + "\n"})
        EXPECT_FALSE(parseManifest(damaged, &back, &error)) << damaged;
}

}  // namespace
