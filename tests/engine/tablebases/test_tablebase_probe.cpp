// Probe results that come from captures, zeroing moves and mates rather
// than from the stored value, and the root's choice among equal moves.
#include <gtest/gtest.h>

#include "tablebase_test_support.h"
#include "tablebases/prober.h"

namespace {

class TablebaseProbe : public testing::Test {
protected:
    void SetUp() override {
        if (!syzygyAvailable()) GTEST_SKIP() << missingTablesReason();
        loadTablebases(syzygyDir());
    }
    void TearDown() override { loadTablebases("<empty>"); }
};

TEST_F(TablebaseProbe, ZeroingMovesDecideWithoutTheDtzTable) {
    struct Case {
        const char* fen;
        int wdl;
        int success;
        int dtz;
    };
    const Case cases[] = {
        {"8/8/8/8/8/1k6/3Rr3/1K6 w - - 0 1", 2, 2, 1},  // the capture of the rook wins
        {"8/4P3/8/8/8/8/k7/7K w - - 0 1", 2, 1, 1},     // the promotion wins
        {"8/8/8/8/8/1k6/3Rr3/1K6 b - - 0 1", 2, 2, 1},  // the same capture for black
        {"8/8/8/8/8/2k5/8/2K5 w - - 0 1", 0, 1, 0},     // bare kings
    };
    for (const Case& c : cases) {
        TbPosition pos = tbPositionFrom(c.fen);
        int success;
        EXPECT_EQ(probe_wdl(&pos, &success), c.wdl) << c.fen;
        EXPECT_EQ(success, c.success) << c.fen;
        EXPECT_EQ(probe_dtz(&pos, &success), c.dtz) << c.fen;
    }
}

TEST_F(TablebaseProbe, RootPrefersTheMateInOne) {
    TbPosition pos = tbPositionFrom("k7/8/1K6/8/8/8/8/7R w - - 0 1");
    unsigned results[TB_MOVE_LIST + 1];
    unsigned chosen = tb_probe_root(&pos, results);
    ASSERT_NE(chosen, TB_RESULT_FAILED);
    EXPECT_EQ(tbResultFrom(chosen), 7u);  // h1
    EXPECT_EQ(tbResultTo(chosen), 63u);   // h8
    EXPECT_EQ(tbResultDtz(chosen), 1u);
    EXPECT_EQ(tbResultWdl(chosen), 4u);
}

// Among drawing moves the material key picks one, so that repeated probes
// of a position agree while different positions spread their choices.
TEST_F(TablebaseProbe, RootDrawChoiceFollowsTheMaterialKey) {
    for (const char* fen : {"8/8/8/3r4/8/1k6/8/1K2R3 w - - 0 1", "8/8/8/3r4/8/1k6/8/1K2R3 b - - 0 1"}) {
        TbPosition pos = tbPositionFrom(fen);
        unsigned results[TB_MOVE_LIST + 1];
        unsigned chosen = tb_probe_root(&pos, results);
        ASSERT_EQ(tbResultWdl(chosen), 2u) << fen;
        std::vector<unsigned> draws;
        for (int i = 0; results[i] != TB_RESULT_FAILED; i++)
            if (tbResultWdl(results[i]) == 2) draws.push_back(results[i]);
        ASSERT_GE(draws.size(), 3u);
        unsigned expected = draws[brontel_calc_key(&pos, !pos.whiteToMove) % draws.size()];
        EXPECT_EQ(chosen & 0xFFFF0, expected & 0xFFFF0) << fen;  // same origin, destination, promotion
    }
}

}  // namespace
