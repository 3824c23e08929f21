// Killers, counter moves and the history tables: what an update writes and
// what the lookups read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "movegen/movegen.h"
#include "search/history.h"
#include "search/historytable.h"
#include "search/thread.h"
#include "pool_support.h"

namespace {

// Checks the move ordering memory of a search thread by making updates and then reading the
// tables, both directly and through the lookup functions. The fixture plays two real moves first,
// because killers are filed by height and the counter and continuation entries by the moves that
// led to the position. Later tests cover the bounded update step, the clearing of the whole record
// and the capture table. Squares are numbered from a1 = 0 along the ranks, so e4 is 3 * 8 + 4 =
// 28.
constexpr int E4 = 28, E5 = 36, D4 = 27, F3 = 21, C3 = 18;

// A thread two plies into the start position (1. e4 e5), White to move.
class History : public ::testing::Test {
protected:
    // The moves are played with apply rather than set up from a position after e5, so the thread's
    // stacks hold them and its height is 2. Lookups of earlier moves depend on those stacks.
    void SetUp() override {
        pool = makeThreadPool();
        ASSERT_NE(pool, nullptr);
        thread = pool.get();
        thread->board = boardFrom(StartPosition);
        play("e2e4");
        play("e7e5");
    }
    // The text is resolved against the current board, so moves have to be played in game order.
    void play(const std::string& text) { ASSERT_TRUE(apply(thread, &thread->board, moveNamed(thread->board, text))); }
    Move move(const std::string& text) { return moveNamed(thread->board, text); }

    ThreadPool pool;
    SearchThread* thread = nullptr;
};

// Every history entry is an int16_t that updates move toward the limit;
// it must approach the limit without ever passing it (or wrapping round).
constexpr int HISTORY_LIMIT = 16384;

TEST_F(History, RewardsBestQuietAndPenalisesTheOthersInAllThreeTables) {
    // Order matters: the last quiet is the one that caused the cutoff and is rewarded, and those
    // before it were tried in vain and are penalised.
    const Move quiets[] = {move("g1f3"), move("b1c3"), move("d2d4")};
    updateHistoryHeuristics(thread, quiets, 3, 20);

    // Indexed by colour, from square and to square: 11 is d2, 6 is g1 and 1 is b1. These are
    // references, so they show the result of each later update without another lookup.
    const int16_t& bestButterfly = thread->histories.butterfly[WHITE][11][D4];
    const int16_t& worseButterfly = thread->histories.butterfly[WHITE][6][F3];
    EXPECT_GT(bestButterfly, 0);
    EXPECT_LT(worseButterfly, 0);
    EXPECT_LT(thread->histories.butterfly[WHITE][1][C3], 0);
    // The first index picks how far back the earlier move lies: 0 is the opponent's last move, 1
    // the side's own move before it. Then come that move's piece and target, and the quiet's piece
    // and target.
    EXPECT_GT(thread->histories.continuation[0][PAWN][E5][PAWN][D4], 0) << "counter-move history after ...e5";
    EXPECT_LT(thread->histories.continuation[0][PAWN][E5][KNIGHT][F3], 0);
    EXPECT_GT(thread->histories.continuation[1][PAWN][E4][PAWN][D4], 0) << "follow-up history after e4";
    EXPECT_LT(thread->histories.continuation[1][PAWN][E4][KNIGHT][C3], 0);
    EXPECT_EQ(thread->histories.killers[2][0], quiets[2]);
    EXPECT_EQ(thread->histories.counterMoves[BLACK][PAWN][E5], quiets[2]);

    int cmhist, fmhist;
    const int total = getHistory(thread, quiets[2], &cmhist, &fmhist);
    EXPECT_EQ(cmhist, thread->histories.continuation[0][PAWN][E5][PAWN][D4]);
    EXPECT_EQ(fmhist, thread->histories.continuation[1][PAWN][E4][PAWN][D4]);
    EXPECT_EQ(total, bestButterfly + cmhist + fmhist);

    // Repeated rewards keep moving the entries outward, never past the limit.
    int previousBest = bestButterfly, previousWorse = worseButterfly;
    // The comparisons allow equality because an entry near the limit may stop moving. After 60
    // rounds it must be beyond 16384 * 9 / 10 = 14745 in size.
    for (int i = 0; i < 60; i++) {
        updateHistoryHeuristics(thread, quiets, 3, 20);
        EXPECT_GE(bestButterfly, previousBest);
        EXPECT_LE(worseButterfly, previousWorse);
        EXPECT_LE(bestButterfly, HISTORY_LIMIT);
        EXPECT_GE(worseButterfly, -HISTORY_LIMIT);
        previousBest = bestButterfly, previousWorse = worseButterfly;
    }
    EXPECT_GT(bestButterfly, HISTORY_LIMIT * 9 / 10) << "rewards approach the limit";
    EXPECT_LT(worseButterfly, -HISTORY_LIMIT * 9 / 10);

    // A penalty turns a saturated entry back toward zero.
    const Move reversed[] = {move("d2d4"), move("g1f3")};
    // With d2d4 now first and g1f3 last, the two moves change roles, so each entry is pushed
    // against its sign.
    updateHistoryHeuristics(thread, reversed, 2, 20);
    EXPECT_LT(bestButterfly, previousBest);
    EXPECT_GT(worseButterfly, previousWorse);
}

TEST_F(History, DeeperCutoffsWeighMoreUpToACap) {
    auto rewardAt = [&](int depth) {
        // Each depth gets its own pool, so the entry starts at zero and its value afterwards is
        // the effect of one update. Two quiets are passed because a lone one at low depth leaves
        // the history untouched.
        ThreadPool fresh = makeThreadPool();
        SearchThread* t = fresh.get();
        t->board = boardFrom(StartPosition);
        EXPECT_TRUE(apply(t, &t->board, moveNamed(t->board, "e2e4")));
        EXPECT_TRUE(apply(t, &t->board, moveNamed(t->board, "e7e5")));
        const Move quiets[] = {moveNamed(t->board, "g1f3"), moveNamed(t->board, "d2d4")};
        updateHistoryHeuristics(t, quiets, 2, depth);
        EXPECT_EQ(t->histories.butterfly[WHITE][6][F3], -t->histories.butterfly[WHITE][11][D4])
            << "reward and penalty are alike";
        return int(t->histories.butterfly[WHITE][11][D4]);
    };
    const int shallow = rewardAt(2), middle = rewardAt(8), deep = rewardAt(30), deeper = rewardAt(60);
    EXPECT_GT(shallow, 0);
    EXPECT_LT(shallow, middle);
    EXPECT_LE(middle, deep);
    EXPECT_EQ(deep, deeper) << "the bonus stops growing with depth";
}

TEST_F(History, ShallowFirstQuietCutoffUpdatesOnlyKillerAndCounter) {
    // A single quiet that cuts off at once says little at low depth: at depth 3 the histories stay
    // at zero, and depth 4 is the first to write them.
    const Move best[] = {move("d2d4")};
    updateHistoryHeuristics(thread, best, 1, 3);
    EXPECT_EQ(thread->histories.killers[2][0], best[0]);
    EXPECT_EQ(thread->histories.counterMoves[BLACK][PAWN][E5], best[0]);
    EXPECT_EQ(thread->histories.butterfly[WHITE][11][D4], 0);
    EXPECT_EQ(thread->histories.continuation[0][PAWN][E5][PAWN][D4], 0);
    updateHistoryHeuristics(thread, best, 1, 4);
    EXPECT_GT(thread->histories.butterfly[WHITE][11][D4], 0) << "at depth 4 it counts";
}

TEST_F(History, KillersShiftAndIgnoreTheFirstKillerAgain) {
    const Move a = move("d2d4"), b = move("g1f3");
    updateKillerMoves(thread, a);
    // If the repeat were shifted in as well, both slots would hold the same move and the second
    // killer would be wasted.
    updateKillerMoves(thread, a);
    EXPECT_EQ(thread->histories.killers[2][0], a);
    EXPECT_EQ(thread->histories.killers[2][1], MOVE_NONE);
    updateKillerMoves(thread, b);
    EXPECT_EQ(thread->histories.killers[2][0], b);
    EXPECT_EQ(thread->histories.killers[2][1], a);
    Move killer1, killer2, counter;
    thread->histories.counterMoves[BLACK][PAWN][E5] = a;
    getRefutationMoves(thread, &killer1, &killer2, &counter);
    EXPECT_EQ(killer1, b);
    EXPECT_EQ(killer2, a);
    EXPECT_EQ(counter, a);
}

TEST_F(History, NoCounterMoveOrContinuationWithoutAnEarlierMove) {
    // These two entries are bait: a lookup that skipped the null move, or used it as a key, would
    // return d2d4 instead of no move.
    thread->histories.counterMoves[BLACK][PAWN][E5] = move("d2d4");
    thread->histories.counterMoves[WHITE][PAWN][0] = move("d2d4");  // where MOVE_NULL would point
    applyNullMove(thread, &thread->board);
    Move killer1, killer2, counter;
    getRefutationMoves(thread, &killer1, &killer2, &counter);
    EXPECT_EQ(counter, MOVE_NONE) << "right after a null move";

    // Black to move after the null move: the follow-up move is ...e5.
    const Move quiets[] = {move("g8f6"), move("d7d6")};
    updateHistoryHeuristics(thread, quiets, 2, 10);
    EXPECT_GT(thread->histories.continuation[1][PAWN][E5][PAWN][43], 0);
    int total = 0;
    // Looks under every piece and square the earlier move could have had, so a write under a wrong
    // key is found too. Square 43 is d6.
    for (int piece = 0; piece < 6; piece++)
        for (int to = 0; to < 64; to++) total += thread->histories.continuation[0][piece][to][PAWN][43] != 0;
    EXPECT_EQ(total, 0) << "no counter-move history after a null move";
    int cmhist = -1, fmhist = -1;
    getHistory(thread, quiets[1], &cmhist, &fmhist);
    EXPECT_EQ(cmhist, 0);
    EXPECT_EQ(fmhist, thread->histories.continuation[1][PAWN][E5][PAWN][43]);

    ThreadPool fresh = makeThreadPool();
    fresh->board = boardFrom(StartPosition);
    fresh->histories.counterMoves[BLACK][PAWN][0] = makeMove(11, D4, NORMAL_MOVE);
    getRefutationMoves(fresh.get(), &killer1, &killer2, &counter);
    EXPECT_EQ(counter, MOVE_NONE) << "at the root";
}

// Whatever the bonus, even one beyond the limit (a tuned bonus scale may
// give one), an entry moves toward its sign and stays within the limit.
TEST(HistoryTable, GravityKeepsEntriesWithinTheLimit) {
    const int limit = HistoryGravity;
    struct Case {
        int entry, bonus;
    } const cases[] = {
        {0, limit / 2},      {0, -limit / 2}, {limit, limit},   {-limit, -limit}, {limit, -3 * limit},
        {-limit, 3 * limit}, {limit - 1, 1},  {-limit + 1, -1}, {1000, 0},        {-limit, 30000},
    };
    for (const Case& c : cases) {
        int16_t entry = int16_t(c.entry);
        HistoryTable<int16_t, 1>::update(entry, c.bonus);
        EXPECT_LE(std::abs(int(entry)), limit) << c.entry << " + " << c.bonus;
        const int moved = entry - c.entry;
        // A bonus may leave a saturated entry where it is but must not move it the wrong way, and
        // a zero bonus must change nothing.
        EXPECT_TRUE(c.bonus > 0 ? moved >= 0 : c.bonus < 0 ? moved <= 0 : moved == 0) << c.entry << " + " << c.bonus;
    }
}

// A table added to the record but left out of its clear() fails here.
TEST(HistoryTable, ClearEmptiesEveryTableOfTheRecord) {
    auto histories = std::make_unique<SearchHistories>();
    auto* bytes = reinterpret_cast<unsigned char*>(histories.get());
    // Fills the record with a nonzero pattern, so a table that clear() misses keeps it and fails
    // the byte check.
    std::memset(bytes, 0x5a, sizeof(SearchHistories));
    histories->clear();
    EXPECT_TRUE(std::all_of(bytes, bytes + sizeof(SearchHistories), [](unsigned char b) { return b == 0; }));
    // Zero bytes mean an empty killer slot only while MOVE_NONE is zero, which this line confirms.
    EXPECT_EQ(histories->killers[MAX_PLY][1], MOVE_NONE);
    EXPECT_EQ(histories->continuation[1][5][63][5][63], 0);
}

TEST(CaptureHistory, EnPassantAndPromotionsCountAsCapturingAPawn) {
    initEngineOnce();
    ThreadPool pool = makeThreadPool();
    SearchThread* thread = pool.get();
    thread->board = boardFrom("r3k3/1P6/8/3pP3/8/8/8/4K2R w - d6 0 1");
    const Move ep = moveNamed(thread->board, "e5d6"), takeQueen = moveNamed(thread->board, "b7a8q"),
               pushQueen = moveNamed(thread->board, "b7b8q"), takeRook = moveNamed(thread->board, "b7a8r");
    // Entries are keyed by moving piece, target square and captured type. En passant lands on the
    // empty d6 (43), and the promotions on a8 (56) and b8 (57); all three are filed under a
    // captured pawn.
    const Move tacticals[] = {takeQueen, pushQueen, ep};
    updateCaptureHistories(thread, ep, tacticals, 3, 20);

    const int16_t& epEntry = thread->histories.captures[PAWN][43][PAWN];
    EXPECT_GT(epEntry, 0);
    EXPECT_LT(thread->histories.captures[PAWN][56][PAWN], 0) << "the rook on a8 is not the captured type";
    EXPECT_LT(thread->histories.captures[PAWN][57][PAWN], 0);
    EXPECT_EQ(thread->histories.captures[PAWN][56][ROOK], 0);
    EXPECT_EQ(getCaptureHistory(thread, ep), epEntry);
    // Entries stay within 16384 either way, so even the worst queen promotion scores 64000 - 16384
    // = 47616, above the best capture.
    EXPECT_EQ(getCaptureHistory(thread, pushQueen), thread->histories.captures[PAWN][57][PAWN] + 64000)
        << "queen promotions come before every capture";
    EXPECT_EQ(getCaptureHistory(thread, takeRook), thread->histories.captures[PAWN][56][PAWN]);

    // The rook move is not in the list, so no entry is rewarded and en passant loses part of its
    // earlier gain.
    const Move quietBest = moveNamed(thread->board, "h1h2");
    const int before = epEntry;
    updateCaptureHistories(thread, quietBest, tacticals, 3, 2);
    EXPECT_LT(epEntry, before) << "a quiet best penalises all";

    int scores[3];
    // The batch lookup fills scores in the order of the moves and gives the bare entries, without
    // the 64000 for the queen promotion.
    getCaptureHistories(thread, tacticals, scores, 3);
    EXPECT_EQ(scores[2], thread->histories.captures[PAWN][43][PAWN]);
    EXPECT_EQ(scores[1], thread->histories.captures[PAWN][57][PAWN]);
}

}  // namespace
