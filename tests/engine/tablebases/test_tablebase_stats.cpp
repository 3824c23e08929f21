// The generator's statistics of every shipped table: its longest wins must
// probe as wins or losses for the right side at the stated distance.
#include <gtest/gtest.h>

#include <fstream>

#include "tablebase_test_support.h"
#include "tablebases/prober.h"

namespace {

struct LongestWin {
    std::string table;
    bool whiteWins;
    bool cursed;
    int plies;
    std::string fen;
};

std::vector<LongestWin> longestWins() {
    std::vector<LongestWin> wins;
    // Lines such as "Longest cursed win for white: 132 ply; 8/8/8/1B6/8/8/8/1KBk2n1 b - -".
    for (const std::string& table : shippedTables()) {
        std::ifstream in(syzygyDir() + "/stats/" + table + ".txt");
        std::string text;
        while (std::getline(in, text)) {
            if (text.rfind("Longest ", 0) != 0) continue;
            size_t colon = text.find(": "), ply = text.find(" ply; ");
            if (colon == std::string::npos || ply == std::string::npos) continue;
            bool cursed = text.find("cursed") < colon, white = text.find("white") < colon;
            wins.push_back({table, white, cursed, std::stoi(text.substr(colon + 2)), text.substr(ply + 6) + " 0 1"});
        }
    }
    return wins;
}

// Whether every DTZ sub-table of the position's entry stores this result
// exactly in plies for the side to move, so no rounding up is allowed.
bool storedInPlies(const TbPosition& pos, int wdl) {
    uint64_t key = brontel_calc_key(&pos, false);
    TbEntry* entry = tbLookup(key);
    if (!entry || !entry->ready[TB_DTZ].load() || (wdl & 1)) return false;
    bool bside = entry->symmetric ? false : (pos.whiteToMove != 0) == (key != entry->key);
    for (int t = 0; t < subTableCount(entry); t++) {
        uint8_t flags = tbDtzFlags(entry, t);
        if (!entry->symmetric && (flags & 1) != bside) return false;
        if (!(flags & (wdl > 0 ? 4 : 8))) return false;
    }
    return true;
}

TEST(TablebaseStats, LongestWinsProbeAtTheirDistance) {
    if (!syzygyAvailable()) GTEST_SKIP() << missingTablesReason();
    loadTablebases(syzygyDir());
    std::vector<LongestWin> wins = longestWins();
    ASSERT_GE(wins.size(), 47u);
    int exact = 0;
    for (const LongestWin& win : wins) {
        SCOPED_TRACE(win.table + " " + win.fen);
        TbPosition pos = tbPositionFrom(win.fen);
        bool winnerToMove = (pos.whiteToMove != 0) == win.whiteWins;
        int expectedWdl = (win.cursed ? 1 : 2) * (winnerToMove ? 1 : -1);
        int success;
        EXPECT_EQ(probe_wdl(&pos, &success), expectedWdl);
        EXPECT_NE(success, 0);
        int dtz = probe_dtz(&pos, &success);
        ASSERT_NE(success, 0);
        EXPECT_EQ(dtz > 0, winnerToMove);
        int distance = dtz < 0 ? -dtz : dtz;
        if (storedInPlies(pos, expectedWdl)) {
            EXPECT_EQ(distance, win.plies);
            exact++;
        } else {
            // A table that counts in moves cannot tell n + 1 plies from n + 2;
            // the probe then answers the shorter of the two.
            EXPECT_TRUE(distance == win.plies || distance == win.plies - 1)
                << "dtz " << dtz << " expected " << win.plies;
        }
    }
    EXPECT_GT(exact, 0);
}

}  // namespace
