// Killers, counter moves and the history tables: what an update writes and
// what the lookups read back.
#include <gtest/gtest.h>

#include <memory>

#include "movegen/movegen.h"
#include "search/history.h"
#include "search/movewrappers.h"
#include "search/threadpool.h"
#include "pool_support.h"

namespace {


// Squares count from a1 = 0 along the ranks: e4 is 8 * 3 + 4 = 28. The bare numbers below follow
// the same scheme, such as 11 for d2, 6 for g1 and 43 for d6.
constexpr int E4 = 28, E5 = 36, D4 = 27, F3 = 21, C3 = 18;

// A thread two plies into the start position (1. e4 e5), White to move.
class History : public ::testing::Test {
  protected:
    void SetUp() override {
        pool = makeThreadPool();
        ASSERT_NE(pool, nullptr);
        thread = pool.get();
        thread->board = boardFrom(StartPosition);
        play("e2e4");
        play("e7e5");
    }
    // apply returns 1 for a legal move, so a bad line fails here. Having two plies played gives
    // the tests both a counter move and a follow-up move to index by.
    void play(const std::string& text) { ASSERT_EQ(apply(thread, &thread->board, moveNamed(thread->board, text)), 1); }
    Move move(const std::string& text) { return moveNamed(thread->board, text); }

    ThreadPool pool;
    SearchThread* thread = nullptr;
};

TEST_F(History, RewardsBestQuietAndPenalisesTheOthersInAllThreeTables) {
    const Move quiets[] = {move("g1f3"), move("b1c3"), move("d2d4")};
    // The last move in the list is the one that caused the cutoff; those before it were tried and
    // failed. Depth 20 gives 20 * 20 = 400, scaled by 32 to 12800, with no decay as the entries
    // start at 0.
    updateHistoryHeuristics(thread, quiets, 3, 20);

    EXPECT_EQ(thread->butterfly[WHITE][11][D4], 12800) << "depth 20 gives the capped bonus 400";
    EXPECT_EQ(thread->butterfly[WHITE][6][F3], -12800);
    EXPECT_EQ(thread->butterfly[WHITE][1][C3], -12800);
    // Index 0 is keyed by the opponent's last move, index 1 by the mover's own previous one; each
    // then by the piece and target of the move scored.
    EXPECT_EQ(thread->continuation[0][PAWN][E5][PAWN][D4], 12800) << "counter-move history after ...e5";
    EXPECT_EQ(thread->continuation[0][PAWN][E5][KNIGHT][F3], -12800);
    EXPECT_EQ(thread->continuation[1][PAWN][E4][PAWN][D4], 12800) << "follow-up history after e4";
    EXPECT_EQ(thread->continuation[1][PAWN][E4][KNIGHT][C3], -12800);
    // Killers are stored per ply, here 2. The counter move is filed under the side, piece and
    // target of the move it answers.
    EXPECT_EQ(thread->killers[2][0], quiets[2]);
    EXPECT_EQ(thread->cmtable[BLACK][PAWN][E5], quiets[2]);

    int cmhist, fmhist;
    // The result is the sum of the three tables, and the two continuation parts are also handed
    // back separately.
    EXPECT_EQ(getHistory(thread, quiets[2], &cmhist, &fmhist), 3 * 12800);
    EXPECT_EQ(cmhist, 12800);
    EXPECT_EQ(fmhist, 12800);

    updateHistoryHeuristics(thread, quiets, 3, 20);
    EXPECT_EQ(thread->butterfly[WHITE][11][D4], 15600) << "12800 + 12800 - 12800 * 400 / 512";
    EXPECT_EQ(thread->butterfly[WHITE][6][F3], -15600);
    // Growth stops where the decay equals the bonus: v * 400 / 512 = 12800 gives v = 16384.
    for (int i = 0; i < 40; i++) updateHistoryHeuristics(thread, quiets, 3, 20);
    EXPECT_EQ(thread->butterfly[WHITE][11][D4], 16384) << "rewards converge on the limit";
    EXPECT_EQ(thread->butterfly[WHITE][6][F3], -16384);
}

TEST_F(History, BonusIsDepthSquared) {
    const Move quiets[] = {move("g1f3"), move("d2d4")};
    updateHistoryHeuristics(thread, quiets, 2, 2);
    EXPECT_EQ(thread->butterfly[WHITE][11][D4], 32 * 4);
    EXPECT_EQ(thread->butterfly[WHITE][6][F3], -32 * 4);
}

// A lone quiet that cuts off at depth 3 or less leaves the history tables untouched. With a second
// quiet in the list even depth 2 updates them, as the test above shows.
TEST_F(History, ShallowFirstQuietCutoffUpdatesOnlyKillerAndCounter) {
    const Move best[] = {move("d2d4")};
    updateHistoryHeuristics(thread, best, 1, 3);
    EXPECT_EQ(thread->killers[2][0], best[0]);
    EXPECT_EQ(thread->cmtable[BLACK][PAWN][E5], best[0]);
    EXPECT_EQ(thread->butterfly[WHITE][11][D4], 0);
    EXPECT_EQ(thread->continuation[0][PAWN][E5][PAWN][D4], 0);
    updateHistoryHeuristics(thread, best, 1, 4);
    EXPECT_EQ(thread->butterfly[WHITE][11][D4], 32 * 16) << "at depth 4 it counts";
}

TEST_F(History, KillersShiftAndIgnoreTheFirstKillerAgain) {
    const Move a = move("d2d4"), b = move("g1f3");
    updateKillerMoves(thread, a);
    // Storing the same move again must not shift it into the second slot, or both killers would be
    // equal.
    updateKillerMoves(thread, a);
    EXPECT_EQ(thread->killers[2][0], a);
    EXPECT_EQ(thread->killers[2][1], MOVE_NONE);
    updateKillerMoves(thread, b);
    EXPECT_EQ(thread->killers[2][0], b);
    EXPECT_EQ(thread->killers[2][1], a);
    Move killer1, killer2, counter;
    thread->cmtable[BLACK][PAWN][E5] = a;
    getRefutationMoves(thread, &killer1, &killer2, &counter);
    EXPECT_EQ(killer1, b);
    EXPECT_EQ(killer2, a);
    EXPECT_EQ(counter, a);
}

TEST_F(History, NoCounterMoveOrContinuationWithoutAnEarlierMove) {
    // Filed under ...e5, which the null move turns into the move before last, so it must not be
    // returned.
    thread->cmtable[BLACK][PAWN][E5] = move("d2d4");
    thread->cmtable[WHITE][PAWN][0] = move("d2d4");  // where MOVE_NULL would point
    applyNullMove(thread, &thread->board);
    Move killer1, killer2, counter;
    getRefutationMoves(thread, &killer1, &killer2, &counter);
    EXPECT_EQ(counter, MOVE_NONE) << "right after a null move";

    // Black to move after the null move: the follow-up move is ...e5.
    const Move quiets[] = {move("g8f6"), move("d7d6")};
    updateHistoryHeuristics(thread, quiets, 2, 10);
    EXPECT_EQ(thread->continuation[1][PAWN][E5][PAWN][43], 32 * 100);
    // Scans all piece and target pairs, so a write is caught wherever a null move might have been
    // indexed.
    int total = 0;
    for (int piece = 0; piece < 6; piece++)
        for (int to = 0; to < 64; to++) total += thread->continuation[0][piece][to][PAWN][43] != 0;
    EXPECT_EQ(total, 0) << "no counter-move history after a null move";
    // Starting at -1 proves that getHistory writes the 0 itself.
    int cmhist = -1, fmhist = -1;
    getHistory(thread, quiets[1], &cmhist, &fmhist);
    EXPECT_EQ(cmhist, 0);
    EXPECT_EQ(fmhist, 32 * 100);

    ThreadPool fresh = makeThreadPool();
    fresh->board = boardFrom(StartPosition);
    // At the root there is no earlier move, so even an entry planted on the black side must be
    // ignored.
    fresh->cmtable[BLACK][PAWN][0] = makeMove(11, D4, NORMAL_MOVE);
    getRefutationMoves(fresh.get(), &killer1, &killer2, &counter);
    EXPECT_EQ(counter, MOVE_NONE) << "at the root";
}

TEST(CaptureHistory, EnPassantAndPromotionsCountAsCapturingAPawn) {
    initEngineOnce();
    ThreadPool pool = makeThreadPool();
    SearchThread* thread = pool.get();
    // White can take en passant on d6 (43), or promote on a8 (56) with a capture or on b8 (57)
    // without one. The table is indexed by moving piece, target and captured type.
    thread->board = boardFrom("r3k3/1P6/8/3pP3/8/8/8/4K2R w - d6 0 1");
    const Move ep = moveNamed(thread->board, "e5d6"), takeQueen = moveNamed(thread->board, "b7a8q"),
               pushQueen = moveNamed(thread->board, "b7b8q"), takeRook = moveNamed(thread->board, "b7a8r");
    const Move tacticals[] = {takeQueen, pushQueen, ep};
    updateCaptureHistories(thread, ep, tacticals, 3, 20);

    EXPECT_EQ(thread->chistory[PAWN][43][PAWN], 12800);
    EXPECT_EQ(thread->chistory[PAWN][56][PAWN], -12800) << "the rook on a8 is not the captured type";
    EXPECT_EQ(thread->chistory[PAWN][57][PAWN], -12800);
    EXPECT_EQ(thread->chistory[PAWN][56][ROOK], 0);
    EXPECT_EQ(getCaptureHistory(thread, ep), 12800);
    // The 64000 for a queen promotion is added on reading; the stored entry remains -12800.
    EXPECT_EQ(getCaptureHistory(thread, pushQueen), -12800 + 64000);
    // This move was not in the list, but it shares its entry with the queen promotion on a8. As an
    // underpromotion it gets no 64000.
    EXPECT_EQ(getCaptureHistory(thread, takeRook), -12800);

    const Move quietBest = moveNamed(thread->board, "h1h2");
    updateCaptureHistories(thread, quietBest, tacticals, 3, 2);
    // The quiet move matches none of the tacticals, so all are penalised: depth 2 gives 4, and
    // 12800 - 128 - 100 = 12572.
    EXPECT_EQ(thread->chistory[PAWN][43][PAWN], 12800 - 128 - 12800 * 4 / 512) << "a quiet best penalises all";

    int scores[3];
    getCaptureHistories(thread, tacticals, scores, 3);
    EXPECT_EQ(scores[2], thread->chistory[PAWN][43][PAWN]);
    // The batch lookup gives the plain table value, without the 64000 that getCaptureHistory adds
    // for this move.
    EXPECT_EQ(scores[1], thread->chistory[PAWN][57][PAWN]);
}

}  // namespace
