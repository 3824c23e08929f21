// Directory lists, registration and the material-key hash.
#include <gtest/gtest.h>

#include <filesystem>

#include "tablebase_test_support.h"
#include "tablebases/tablebases.h"
#include "tablebases/prober.h"

namespace {

namespace fs = std::filesystem;

// Each test loads its own path list, and the registry is global state. TearDown therefore loads
// "<empty>" so that no table stays registered for the next test; GoogleTest runs it even when
// SetUp skips.
class TablebaseRegistry : public testing::Test {
protected:
    void SetUp() override {
        if (!syzygyAvailable()) GTEST_SKIP() << missingTablesReason();
    }
    void TearDown() override { loadTablebases("<empty>"); }
    // Copies the WDL and DTZ files as a pair; a test that wants only one of them calls copyIn
    // itself.
    static void copyTable(const TempDir& dir, const std::string& name) {
        dir.copyIn(syzygyDir() + "/" + name + ".rtbw", name + ".rtbw");
        dir.copyIn(syzygyDir() + "/" + name + ".rtbz", name + ".rtbz");
    }
};

TEST_F(TablebaseRegistry, EmptySegmentsAddNoDirectory) {
    TempDir a, b;
    copyTable(a, "KQvK");
    copyTable(b, "KRvK");
    // The lists cover leading, doubled and trailing separators, with both ';' and ':' as the
    // separator.
    const std::string lists[] = {a.path + ";;" + b.path + ";", ";" + a.path + ":" + b.path,
                                 a.path + "::" + b.path + ":"};
    for (const std::string& list : lists) {
        SCOPED_TRACE(list);
        loadTablebases(list);
        EXPECT_EQ(numWdl, 2);
        EXPECT_EQ(numDtz, 2);
        EXPECT_EQ(TB_MaxCardinality, 3);
        TbPosition queen = tbPositionFrom("8/8/8/8/8/2k5/Q7/4K3 w - - 0 1");
        TbPosition rook = tbPositionFrom("8/8/8/8/8/2k5/8/R3K3 w - - 0 1");
        // On this unsigned scale 4 is a win and 2 a draw. Probing one position per directory shows
        // that both files can be read, beyond being counted.
        EXPECT_EQ(tb_probe_wdl(&queen), 4u);
        EXPECT_EQ(tb_probe_wdl(&rook), 4u);
    }
}

TEST_F(TablebaseRegistry, FirstDirectoryInListOrderWins) {
    TempDir good, bad;
    copyTable(good, "KQvK");
    copyTable(bad, "KQvK");
    // Cutting the file to 16 bytes keeps its name valid for registration but makes its contents
    // unusable, so the probe result reveals which directory was picked.
    fs::resize_file(bad.file("KQvK.rtbw"), 16);
    TbPosition pos = tbPositionFrom("8/8/8/8/8/2k5/Q7/4K3 w - - 0 1");
    loadTablebases(good.path + ";" + bad.path);
    EXPECT_EQ(tb_probe_wdl(&pos), 4u);
    loadTablebases(bad.path + ";" + good.path);
    // Capture starts after loading, so the exact match shows that the probe itself reports the
    // damage, and does so once.
    testing::internal::CaptureStderr();
    EXPECT_EQ(tb_probe_wdl(&pos), TB_RESULT_FAILED);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Corrupted table.\n");
}

TEST_F(TablebaseRegistry, WdlWithoutDtzRegistersWithoutDtz) {
    TempDir dir;
    dir.copyIn(syzygyDir() + "/KQvKR.rtbw", "KQvKR.rtbw");
    copyTable(dir, "KQvK");  // the capture of the rook leads there
    loadTablebases(dir.path);
    EXPECT_EQ(numWdl, 2);
    EXPECT_EQ(numDtz, 1);
    TbPosition pos = tbPositionFrom("8/8/8/8/8/2k5/7r/1Q2K3 w - - 0 1");
    EXPECT_NE(tb_probe_wdl(&pos), TB_RESULT_FAILED);
    int success;
    // The returned distance is ignored because only success tells whether a DTZ answer exists.
    // KQvKR has no .rtbz file here, so it must be 0 although the WDL probe worked.
    probe_dtz(&pos, &success);
    EXPECT_EQ(success, 0);
}

TEST_F(TablebaseRegistry, SymmetricMaterialHasOneKeyOthersTwo) {
    loadTablebases(syzygyDir());
    struct Case {
        const char* fen;
        bool symmetric;
    };
    const Case cases[] = {{"8/8/8/8/8/2k5/r7/R3K3 w - - 0 1", true}, {"8/8/8/8/8/2k5/b7/R3K3 w - - 0 1", false}};
    for (const Case& c : cases) {
        TbPosition pos = tbPositionFrom(c.fen);
        // The second argument swaps the colours in the count. Rook against rook gives the same key
        // both ways, while rook against bishop gives two keys that must lead to one shared entry.
        uint64_t key = brontel_calc_key(&pos, false), mirrored = brontel_calc_key(&pos, true);
        EXPECT_EQ(key == mirrored, c.symmetric);
        TbEntry* entry = tbLookup(key);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(tbLookup(mirrored), entry);
        EXPECT_EQ(entry->symmetric, c.symmetric);
    }
    EXPECT_EQ(tbLookup(0x1234), nullptr);
}

TEST_F(TablebaseRegistry, KeysOfColourReversedTwinsMatch) {
    TbPosition a = tbPositionFrom("8/8/8/2k5/8/8/1P2R3/4K3 w - - 0 1");
    TbPosition b = tbPositionFrom("4k3/1p2r3/8/8/2K5/8/8/8 b - - 0 1");
    // The second position is the first with ranks flipped and colours exchanged, so counting it
    // with colours swapped must give the first one's key.
    EXPECT_EQ(brontel_calc_key(&a, false), brontel_calc_key(&b, true));
    EXPECT_NE(brontel_calc_key(&a, false), brontel_calc_key(&b, false));
    TbPosition kings = tbPositionFrom("8/8/8/2k5/8/8/8/4K3 w - - 0 1");
    // Kings add nothing to the key, so bare kings give 0.
    EXPECT_EQ(brontel_calc_key(&kings, false), 0u);
}

}  // namespace
