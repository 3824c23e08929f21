// Damaged, truncated and hostile table files: reported, withdrawn, never
// read out of bounds (the sanitizer build checks the last part).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "tablebase_test_support.h"
#include "tablebases/tablebases.h"
#include "tablebases/prober.h"

namespace {

namespace fs = std::filesystem;

// The bytes are read in binary mode and unchanged. A file that cannot be opened gives an empty
// vector.
std::vector<char> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// An existing file is replaced as a whole. The stream closes on return, so the bytes have left its
// buffer before a table is loaded.
void writeBytes(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

struct Output {
    std::string out, err;
};

// Runs the action and returns what it wrote to the two streams. GoogleTest allows one capture per
// stream at a time, so calls must not be nested.
template <typename Action>
Output captured(Action action) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    action();
    Output output;
    output.out = testing::internal::GetCapturedStdout();
    output.err = testing::internal::GetCapturedStderr();
    return output;
}

// Loaded tables are global state, so TearDown drops them after each test, while dir still exists:
// members are destroyed after TearDown. If SetUp skips, the test body does not run.
class DamagedTables : public testing::Test {
protected:
    void SetUp() override {
        if (!syzygyAvailable()) GTEST_SKIP() << missingTablesReason();
    }
    void TearDown() override { loadTablebases("<empty>"); }
    // A copy of the table's WDL and DTZ files in dir.
    void copyTable(const std::string& name) {
        dir.copyIn(syzygyDir() + "/" + name + ".rtbw", name + ".rtbw");
        dir.copyIn(syzygyDir() + "/" + name + ".rtbz", name + ".rtbz");
    }
    // Points the engine at dir as it stands now, so files must be copied and damaged before this
    // call. The output is returned for the tests that check messages.
    Output load() {
        return captured([&] { tablebasesSetPath(dir.path.c_str()); });
    }
    TempDir dir;
};

struct SizeCase {
    const char* label;
    long long size;  // 0 empties the file, 1 appends a byte, negative removes bytes
};

TEST_F(DamagedTables, IncompleteFileSizesAreReportedAndNotRegistered) {
    // A sound length is 64n + 16 bytes. One byte more and 63 fewer both leave 17 beyond a multiple
    // of 64, one byte fewer leaves 15, and an empty file has no header at all.
    const SizeCase cases[] = {{"zero length", 0}, {"one byte more", 1}, {"one byte less", -1}, {"63 bytes less", -63}};
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.label);
        copyTable("KRvK");
        std::vector<char> bytes = readBytes(dir.file("KRvK.rtbw"));
        if (c.size == 1) bytes.push_back(0);
        else if (c.size < 0) bytes.resize(bytes.size() - size_t(-c.size));
        else bytes.resize(size_t(c.size));
        writeBytes(dir.file("KRvK.rtbw"), bytes);
        Output output = load();
        // The double dot is part of the expected text. Standard error must hold this line and
        // nothing else, while standard output may hold more around its copy.
        EXPECT_EQ(output.err, "Incomplete tablebase file KRvK..rtbw\n");
        EXPECT_NE(output.out.find("info string Incomplete tablebase file KRvK..rtbw\n"), std::string::npos);
        EXPECT_EQ(numWdl, 0);
        TbPosition pos = tbPositionFrom("8/8/8/8/8/2k5/8/R3K3 w - - 0 1");
        // The position has exactly the men of the refused table, so a failed probe shows that the
        // table is out of use.
        EXPECT_EQ(tb_probe_wdl(&pos), TB_RESULT_FAILED);
    }
}

TEST_F(DamagedTables, IncompleteDtzCountsAsAbsent) {
    copyTable("KRvK");
    std::vector<char> bytes = readBytes(dir.file("KRvK.rtbz"));
    bytes.resize(bytes.size() - 5);
    writeBytes(dir.file("KRvK.rtbz"), bytes);
    Output output = load();
    EXPECT_EQ(output.err, "Incomplete tablebase file KRvK..rtbz\n");
    // The files of one table are judged separately: with the DTZ file refused, WDL probes still
    // answer, here with 4, the code for a win (wdl 2 plus 2), while probe_dtz reports failure
    // through success.
    EXPECT_EQ(numWdl, 1);
    EXPECT_EQ(numDtz, 0);
    TbPosition pos = tbPositionFrom("8/8/8/8/8/2k5/8/R3K3 w - - 0 1");
    EXPECT_EQ(tb_probe_wdl(&pos), 4u);
    int success;
    probe_dtz(&pos, &success);
    EXPECT_EQ(success, 0);
}

// Files of a sound length whose contents are wrong.
struct CorruptCase {
    const char* label;
    const char* file;
    // A plain function pointer, so the lambdas below cannot capture anything.
    void (*damage)(std::vector<char>& bytes);
};

// These files keep a length the loader accepts, so the fault shows at the first probe. The halved
// file has size / 128 * 64 + 16 bytes: 8208 bytes would become 64 * 64 + 16 = 4112, again of the
// form 64n + 16.
const CorruptCase CorruptCases[] = {
    {"magic", "KRvK.rtbw", [](std::vector<char>& b) { b[0] ^= 1; }},
    {"truncated to a sound length", "KPvK.rtbw", [](std::vector<char>& b) { b.resize(b.size() / 128 * 64 + 16); }},
    {"truncated to the header", "KRvK.rtbw", [](std::vector<char>& b) { b.resize(16); }},
    {"piece order", "KRvK.rtbw", [](std::vector<char>& b) { b[6] = char(0x77); }},
    {"huge block count", "KRvK.rtbw", [](std::vector<char>& b) { b[0x0E] = b[0x0F] = b[0x10] = char(0x7F); }},
};

TEST_F(DamagedTables, CorruptWdlFileIsReportedOnceAndWithdrawn) {
    for (const CorruptCase& c : CorruptCases) {
        SCOPED_TRACE(c.label);
        // The directory is emptied because the cases use two different tables; one left over from
        // an earlier case would raise numWdl above 1.
        for (const auto& file : fs::directory_iterator(dir.path)) fs::remove(file.path());
        std::string table = std::string(c.file).substr(0, 4);
        copyTable(table);
        std::vector<char> bytes = readBytes(dir.file(c.file));
        c.damage(bytes);
        writeBytes(dir.file(c.file), bytes);
        load();
        // Loading registers the file although its contents are wrong: they are looked at when a
        // probe first needs them.
        ASSERT_EQ(numWdl, 1);
        TbPosition pos =
            tbPositionFrom(table == "KRvK" ? "8/8/8/8/8/2k5/8/R3K3 w - - 0 1" : "8/8/8/8/8/2k5/4P3/4K3 w - - 0 1");
        Output first = captured([&] { EXPECT_EQ(tb_probe_wdl(&pos), TB_RESULT_FAILED); });
        EXPECT_EQ(first.err, "Corrupted table.\n");
        // The first probe withdrew the table, so the second one fails too but has nothing left to
        // report.
        Output second = captured([&] { EXPECT_EQ(tb_probe_wdl(&pos), TB_RESULT_FAILED); });
        EXPECT_EQ(second.err, "");
    }
}

// The signature is withdrawn as a whole, WDL included, until the next load.
TEST_F(DamagedTables, CorruptDtzFileWithdrawsTheSignature) {
    copyTable("KRvK");
    std::vector<char> bytes = readBytes(dir.file("KRvK.rtbz"));
    bytes[1] ^= 0x40;
    writeBytes(dir.file("KRvK.rtbz"), bytes);
    load();
    TbPosition pos = tbPositionFrom("8/8/8/8/8/2k5/8/R3K3 b - - 0 1");
    // This probe has to come before probe_dtz. It shows that the WDL file works (0 is the code for
    // a loss), so the failure at the end of the test comes from the damaged DTZ file.
    EXPECT_EQ(tb_probe_wdl(&pos), 0u);
    int success;
    Output output = captured([&] { probe_dtz(&pos, &success); });
    EXPECT_EQ(success, 0);
    EXPECT_EQ(output.err, "Corrupted table.\n");
    EXPECT_EQ(tb_probe_wdl(&pos), TB_RESULT_FAILED);
}

TEST_F(DamagedTables, FileDeletedAfterRegistrationFailsSilently) {
    copyTable("KRvK");
    load();
    // No probe has been made yet, so the first one finds the file gone. That is a plain failure
    // without a message, unlike damaged contents.
    fs::remove(dir.file("KRvK.rtbw"));
    TbPosition pos = tbPositionFrom("8/8/8/8/8/2k5/8/R3K3 w - - 0 1");
    Output output = captured([&] { EXPECT_EQ(tb_probe_wdl(&pos), TB_RESULT_FAILED); });
    EXPECT_EQ(output.err, "");
}

// A file that cannot be mapped (here a directory in its place) is
// reported and withdrawn; the engine goes on.
TEST_F(DamagedTables, UnmappableFileIsReportedAndWithdrawn) {
    copyTable("KRvK");
    // The sound file must be registered first; the directory takes its place afterwards, so the
    // fault appears at the first probe.
    load();
    fs::remove(dir.file("KRvK.rtbw"));
    fs::create_directory(dir.file("KRvK.rtbw"));
    TbPosition pos = tbPositionFrom("8/8/8/8/8/2k5/8/R3K3 w - - 0 1");
    Output output = captured([&] { EXPECT_EQ(tb_probe_wdl(&pos), TB_RESULT_FAILED); });
    // rfind with position 0 tests for a prefix. The message is checked in two pieces because the
    // system's error number stands between them.
    EXPECT_EQ(output.err.rfind("mmap() failed, error = ", 0), 0u) << output.err;
    EXPECT_NE(output.err.find(".\nCould not map KRvK.rtbw into memory.\n"), std::string::npos) << output.err;
    output = captured([&] { EXPECT_EQ(tb_probe_wdl(&pos), TB_RESULT_FAILED); });
    EXPECT_EQ(output.err, "");
}

TEST_F(DamagedTables, FifoInPlaceOfATableDoesNotBlock) {
    // Opening a FIFO for reading normally blocks until a writer appears. None does here, so a
    // loader that simply opened the path would hang the test.
    ASSERT_EQ(mkfifo(dir.file("KRvK.rtbw").c_str(), 0600), 0);
    Output output = load();
    EXPECT_EQ(output.err, "Incomplete tablebase file KRvK..rtbw\n");
    EXPECT_EQ(numWdl, 0);
}

// Random damage anywhere in the file: every probe either fails or gives a
// value in range. Out-of-bounds reads would trip the sanitizer build.
TEST_F(DamagedTables, RandomDamageNeverEscapesTheFile) {
    // All eight positions have a white pawn and two kings, so they use the KPvK files; they vary
    // the side to move and the pawn's file and rank.
    const char* fens[] = {"8/8/8/8/8/2k5/4P3/4K3 w - - 0 1", "8/8/8/8/8/2k5/4P3/4K3 b - - 0 1",
                          "8/8/8/8/3k4/8/P7/7K w - - 0 1",   "8/1P6/8/8/8/7k/8/K7 b - - 0 1",
                          "k7/8/8/8/8/8/6P1/5K2 b - - 0 1",  "8/8/4k3/8/4P3/8/8/4K3 w - - 0 1",
                          "8/8/8/2k5/8/8/1P6/1K6 w - - 0 1", "8/8/8/8/8/8/kP6/2K5 b - - 0 1"};
    std::mt19937 random(7);
    copyTable("KPvK");
    // The sound bytes are kept in memory and copied for each round, so damage does not add up from
    // round to round.
    const std::vector<char> wdl = readBytes(dir.file("KPvK.rtbw")), dtz = readBytes(dir.file("KPvK.rtbz"));
    int reported = 0, answered = 0;
    for (int round = 0; round < 160; round++) {
        std::vector<char> w = wdl, z = dtz;
        // Odd rounds damage the DTZ file, even rounds the WDL file. Together with round % 4 below,
        // the 160 rounds split into 40 for each pairing of file and region.
        std::vector<char>& target = round % 2 ? z : w;
        // Half the rounds hit the headers, the rest anywhere.
        size_t span = round % 4 < 2 ? std::min<size_t>(160, target.size()) : target.size();
        int flips = 1 + int(random() % 4);
        // The mask runs from 1 to 255 and is thus not zero, so a single flip always changes its
        // byte. Two flips on the same byte may still cancel out.
        for (int i = 0; i < flips; i++) target[random() % span] ^= char(1 + random() % 255);
        writeBytes(dir.file("KPvK.rtbw"), w);
        writeBytes(dir.file("KPvK.rtbz"), z);
        Output output = captured([&] {
            // Setting the path again drops what earlier rounds withdrew. It happens inside the
            // capture, so messages from loading count as reported too.
            tablebasesSetPath(dir.path.c_str());
            for (const char* fen : fens) {
                TbPosition pos = tbPositionFrom(fen);
                unsigned code = tb_probe_wdl(&pos);
                // A code is the WDL value plus 2, so answers run from 0 for a loss to 4 for a win.
                EXPECT_TRUE(code <= 4 || code == TB_RESULT_FAILED);
                answered += code <= 4;
                int success;
                int value = probe_dtz(&pos, &success);
                if (success) {
                    EXPECT_LE(std::abs(value), 4096);
                }
            }
        });
        // Counts rounds, not messages: a round adds at most 1, whereas answered can grow by up to
        // eight in a round.
        reported += output.err.find("Corrupted table.") != std::string::npos;
    }
    // Both outcomes occur: damage caught when loading, and damage only
    // in the data that decodes to some value.
    EXPECT_GT(reported, 0);
    EXPECT_GT(answered, 0);
}

}  // namespace
