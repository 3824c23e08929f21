// Board symmetries the index scheme folds away must not change any probe.
#include <gtest/gtest.h>

#include "tablebase_test_support.h"
#include "tablebases/prober.h"

namespace {

using SquareMap = int (*)(int);

// Moves only the bitboards; ep is copied unmapped, so the position passed in must have ep 0. The
// map must send the 64 squares to 64 different squares, or men would merge.
TbPosition transformed(const TbPosition& pos, SquareMap map, bool swapColours) {
    TbPosition out = pos;
    uint64_t* fields[8] = {&out.white, &out.black,   &out.kings,   &out.queens,
                           &out.rooks, &out.bishops, &out.knights, &out.pawns};
    for (uint64_t* field : fields) {
        // The result is built in a separate word because a square's target may still be waiting to
        // be read, as with 0 and 56 under a rank flip.
        uint64_t from = *field, to = 0;
        for (int sq = 0; sq < 64; sq++)
            if ((from >> sq) & 1) to |= uint64_t(1) << map(sq);
        *field = to;
    }
    if (swapColours) {
        // The piece boards hold both colours, so exchanging white and black recolours every man.
        // The side to move flips too, which keeps the result's sign.
        std::swap(out.white, out.black);
        out.whiteToMove = !pos.whiteToMove;
    }
    return out;
}

struct Symmetry {
    const char* name;
    SquareMap map;
    bool swapColours;
    // Pawns have a direction: a rank flip without a colour swap would reverse it, and the diagonal
    // would turn it sideways.
    bool pawnless;  // only valid without pawns
};

// Taking e2 (12) as an example, sq ^ 56 gives e7 (52), sq ^ 7 gives d2 (11) and the diagonal gives
// b5 (33).
const Symmetry Symmetries[] = {
    {"colour-reversed twin", [](int sq) { return sq ^ 56; }, true, false},
    {"left-right", [](int sq) { return sq ^ 7; }, false, false},
    {"top-bottom", [](int sq) { return sq ^ 56; }, false, true},
    {"a1-h8 diagonal", [](int sq) { return 8 * (sq % 8) + sq / 8; }, false, true},
};

TEST(TablebaseSymmetry, SymmetricPositionsProbeAlike) {
    if (!syzygyAvailable()) GTEST_SKIP() << missingTablesReason();
    loadTablebases(syzygyDir());
    std::mt19937 random(31337);
    for (const std::string& table : shippedTables())
        for (int i = 0; i < 24; i++) {
            std::string fen = randomPosition(table, random);
            TbPosition pos = tbPositionFrom(fen);
            int success;
            int wdl = probe_wdl(&pos, &success);
            ASSERT_NE(success, 0) << fen;
            int dtz = probe_dtz(&pos, &success);
            for (const Symmetry& s : Symmetries) {
                if (s.pawnless && pos.pawns) continue;
                TbPosition twin = transformed(pos, s.map, s.swapColours);
                EXPECT_EQ(probe_wdl(&twin, &success), wdl) << fen << " " << s.name;
                EXPECT_EQ(probe_dtz(&twin, &success), dtz) << fen << " " << s.name;
            }
        }
}

TEST(TablebaseSymmetry, BareKingsAreDrawnWithoutAnyTable) {
    // This also unloads whatever an earlier test left registered, so the draw cannot come from a
    // table.
    loadTablebases("<empty>");
    for (const char* fen : {"8/8/8/2k5/8/8/8/4K3 w - - 0 1", "8/8/8/2k5/8/8/8/4K3 b - - 0 1"}) {
        TbPosition pos = tbPositionFrom(fen);
        EXPECT_EQ(tb_probe_wdl(&pos), 2u) << fen;
    }
}

}  // namespace
