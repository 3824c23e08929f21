// The thread pool and the search's move wrappers.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "movegen/movegen.h"
#include "search/thread.h"
#include "pool_support.h"

namespace {

// The pool owns n consecutive records, reached by indexing from get(). The check is an EXPECT
// because the ASSERT macros return without a value and so cannot be used in a function that
// returns one.
ThreadPool makePool(int n) {
    ThreadPool pool = makeThreadPool(n);
    EXPECT_NE(pool, nullptr);
    return pool;
}

// Every field that making and taking back a move must restore, history included.
void expectSameBoard(const Board& a, const Board& b, const std::string& context) {
    expectSamePosition(a, b, context);
    EXPECT_EQ(fenOf(a), fenOf(b)) << context;
    EXPECT_EQ(a.historyCount, b.historyCount) << context;
    // The loop is bounded by both counts, so boards whose counts differ are reported above without
    // reading entries that only one of them has.
    for (int i = 0; i < a.historyCount && i < b.historyCount; i++) EXPECT_EQ(a.history[i], b.history[i]) << context;
}

// Each stack pointer is set four entries into its storage, which makes heights -4 to -1 valid to
// read. Code that looks a few plies back from the root then finds "no move" and zeros and needs no
// bounds check.
TEST(ThreadPool, RecordsKnowTheirPoolAndReadEmptyStacksBelowTheRoot) {
    ThreadPool pool = makePool(4);
    for (int i = 0; i < 4; i++) {
        SearchThread& thread = pool.get()[i];
        EXPECT_EQ(thread.index, i);
        EXPECT_EQ(thread.nthreads, 4);
        EXPECT_EQ(thread.threads, pool.get());
        EXPECT_EQ(thread.moveStack, thread.moveStackStorage + 4);
        EXPECT_EQ(thread.evalStack, thread.evalStackStorage + 4);
        EXPECT_EQ(thread.pieceStack, thread.pieceStackStorage + 4);
        for (int height = -4; height < 0; height++) {
            EXPECT_EQ(thread.moveStack[height], MOVE_NONE);
            EXPECT_EQ(thread.pieceStack[height], 0);
            EXPECT_EQ(thread.evalStack[height], 0);
        }
        EXPECT_EQ(thread.nodes.load(), 0u);
        EXPECT_EQ(thread.height, 0);
    }
}

// A reset must reach every record but leave alone what ties a record to its pool. Marks are
// written into all three records first, so clearing record 0 alone would fail.
TEST(ThreadPool, ResetClearsLearnedTablesOfEveryRecordOnly) {
    ThreadPool pool = makePool(3);
    for (int i = 0; i < 3; i++) {
        SearchThread& thread = pool.get()[i];
        thread.evalState.evalCache[123] = 456;
        // High indexes are marked here and below, along with the very first continuation entry, so
        // that a clear covering only part of a table shows up.
        thread.evalState.pawnKingCache[PAWN_KING_CACHE_SIZE - 1].key = 1;
        thread.histories.killers[MAX_PLY][1] = 77;
        thread.histories.counterMoves[1][5][63] = 88;
        thread.histories.butterfly[1][63][63] = -5;
        thread.histories.captures[5][63][4] = 9;
        thread.histories.continuation[1][5][63][5][63] = 11;
        thread.histories.continuation[0][0][0][0][0] = 12;
        thread.height = 3;
    }
    resetThreadPool(pool.get());
    for (int i = 0; i < 3; i++) {
        SearchThread& thread = pool.get()[i];
        EXPECT_EQ(thread.evalState.evalCache[123], 0u);
        EXPECT_EQ(thread.evalState.pawnKingCache[PAWN_KING_CACHE_SIZE - 1].key, 0u);
        EXPECT_EQ(thread.histories.killers[MAX_PLY][1], MOVE_NONE);
        EXPECT_EQ(thread.histories.counterMoves[1][5][63], MOVE_NONE);
        EXPECT_EQ(thread.histories.butterfly[1][63][63], 0);
        EXPECT_EQ(thread.histories.captures[5][63][4], 0);
        EXPECT_EQ(thread.histories.continuation[1][5][63][5][63], 0);
        EXPECT_EQ(thread.histories.continuation[0][0][0][0][0], 0);
        EXPECT_EQ(thread.index, i);
        EXPECT_EQ(thread.nthreads, 3);
        EXPECT_EQ(thread.height, 3) << "the per-search state is the driver's";
    }
}

// The body counts its runs in the record's node counter.
void countRun(SearchThread* thread) { thread->nodes.fetch_add(1, std::memory_order_relaxed); }

// Each search wakes every parked worker once, on its own record, and
// waitForWorkers returns only after all of them are done.
TEST(ThreadPool, WorkersRunEachSearchOnceOnTheirOwnRecord) {
    // Record 0 belongs to the calling thread and startWorkers does not run the body on it, so its
    // counter stays 0 and a pool of 1 has no worker at all. The counters are not reset between
    // rounds, so each worker's count equals the round number: a missed wake-up leaves it short and
    // a double run pushes it over.
    for (int n : {1, 2, 9}) {
        ThreadPool pool = makePool(n);
        for (int round = 1; round <= 3; round++) {
            startWorkers(pool.get(), countRun);
            // The counters may be read only after this wait, since the increments are relaxed and
            // a worker could still be running.
            waitForWorkers(pool.get());
            for (int i = 0; i < n; i++)
                EXPECT_EQ(pool.get()[i].nodes.load(), i == 0 ? 0u : uint64_t(round)) << n << " threads, record " << i;
        }
    }
}

// A pool freed without ever searching still dismisses its parked workers.
TEST(ThreadPool, PoolsOfManyWorkersAreCreatedAndFreedRepeatedly) {
    // The temporary pool is destroyed at the end of each statement, so every round joins creation
    // directly to teardown.
    for (int round = 0; round < 3; round++) EXPECT_NE(makePool(64), nullptr);
}

TEST(MoveWrappers, MoveExposingTheKingIsRejectedAndTakenBack) {
    ThreadPool pool = makePool(1);
    SearchThread* thread = pool.get();
    // The e4 knight is pinned by the rook on e8; the d2 king move is legal.
    thread->board = boardFrom("4r2k/8/8/8/4N3/8/8/4K3 w - - 0 1");
    const Board before = thread->board;
    // Squares count from a1 = 0 along the ranks, so a square is file + 8 x rank: e4 is 4 + 8 x 3 =
    // 28 and f6 is 5 + 8 x 5 = 45.
    const Move pinned = makeMove(28, 45, NORMAL_MOVE);  // Ne4-f6
    // On a 0 result apply has already taken the move back and left the height alone, so the caller
    // must not call revert for it.
    EXPECT_EQ(apply(thread, &thread->board, pinned), 0);
    EXPECT_EQ(thread->height, 0);
    expectSameBoard(thread->board, before, "after the rejected move");

    const Move kingMove = makeMove(4, 11, NORMAL_MOVE);  // Ke1-d2
    EXPECT_EQ(apply(thread, &thread->board, kingMove), 1);
    EXPECT_EQ(thread->height, 1);
    EXPECT_EQ(thread->moveStack[0], kingMove);
    EXPECT_EQ(thread->pieceStack[0], KING);
    revert(thread, &thread->board, kingMove);
    EXPECT_EQ(thread->height, 0);
    expectSameBoard(thread->board, before, "after the revert");
}

TEST(MoveWrappers, NullMovePassesTheTurnAndClearsEnPassant) {
    ThreadPool pool = makePool(1);
    SearchThread* thread = pool.get();
    thread->board = boardFrom("rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3");
    // Guards the premise: were the en passant square not set from the FEN, the later check that it
    // is cleared would pass without proving anything.
    ASSERT_EQ(thread->board.epSquare, 45);
    const Board before = thread->board;

    applyNullMove(thread, &thread->board);
    EXPECT_EQ(thread->height, 1);
    EXPECT_EQ(thread->moveStack[0], MOVE_NULL);
    EXPECT_EQ(thread->board.turn, BLACK);
    EXPECT_EQ(thread->board.epSquare, NO_SQUARE);
    EXPECT_EQ(thread->board.halfMoveCounter, 1);
    EXPECT_EQ(thread->board.historyCount, before.historyCount + 1);
    // The key from before the move goes into the slot at the old count, and the count then grows
    // by one.
    EXPECT_EQ(thread->board.history[before.historyCount], before.hash);
    // The halfmove counters differ here, 1 on the board and 0 in the FEN, so the keys agree only
    // if the counter is no part of them and both the side and the en passant file were updated.
    EXPECT_EQ(thread->board.hash, boardFrom("rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 3").hash)
        << "the key is that of the same position with the other side to move";
    // Passing moves neither pawn nor king, so the key made for those two must stay the same.
    EXPECT_EQ(thread->board.pawnKingHash, before.pawnKingHash);

    // The general and the dedicated calls must be interchangeable: first applyNullMove is undone
    // by revert, then apply with MOVE_NULL is undone by revertNullMove.
    revert(thread, &thread->board, MOVE_NULL);
    EXPECT_EQ(thread->height, 0);
    expectSameBoard(thread->board, before, "after the null move's revert");

    EXPECT_EQ(apply(thread, &thread->board, MOVE_NULL), 1);
    EXPECT_EQ(thread->board.turn, BLACK);
    revertNullMove(thread, &thread->board);
    EXPECT_EQ(thread->height, 0);
    expectSameBoard(thread->board, before, "after revertNullMove");
}

// Random walks of pseudo-legal moves, null moves and legal moves, taken
// back in reverse order: board, height and stacks stay in step.
TEST(MoveWrappers, RandomWalksRestoreBoardAndKeepStacksInStep) {
    ThreadPool pool = makePool(1);
    SearchThread* thread = pool.get();
    // A fixed seed repeats the same walks on every run, so a failure can be reproduced.
    std::mt19937 random(20261222);
    const char* fens[] = {
        StartPosition,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbqkb1r/pp1p1ppp/5n2/2pPp3/8/8/PPP1PPPP/RNBQKBNR w KQkq c6 0 4",
        "1rqbkrbn/1ppppp1p/1n6/p1N3p1/8/2P4P/PP1PPPP1/1RQBKRBN w FBfb - 0 9",
    };
    for (const char* fen : fens) {
        // Only the last position gives its castling rights as rook files (FBfb), so only it is
        // loaded with the second argument true. The test compares pointers, which works because
        // fen is a copy of the array's own element.
        const Board root = boardFrom(fen, fen == fens[5]);
        for (int walk = 0; walk < 40; walk++) {
            thread->board = root;
            thread->height = 0;
            std::vector<Move> made;
            std::vector<Board> boards;
            for (int step = 0; step < 24; step++) {
                Board& board = thread->board;
                Move moves[MOVE_LIST_SIZE];
                int count = genAllNoisyMoves(&board, moves);
                count += genAllQuietMoves(&board, moves + count);
                const Board before = board;
                Move move;
                // Passing while in check would leave the king to be captured, so a null move is
                // tried only without attackers, about one time in six.
                if (!board.kingAttackers && random() % 6 == 0) {
                    move = MOVE_NULL;
                } else if (count == 0) {
                    break;
                } else {
                    move = moves[random() % count];
                }
                // Read before the move is made, because the from-square no longer holds the piece
                // afterwards. A null move has no piece and gets -1, which skips the pieceStack
                // check.
                const int piece = move == MOVE_NULL ? -1 : pieceType(board.squares[moveFrom(move)]);
                const int height = thread->height;
                if (!apply(thread, &board, move)) {
                    EXPECT_EQ(thread->height, height);
                    expectSameBoard(board, before, "rejected " + std::to_string(move));
                    // A rejected move uses up a step but is not recorded, so made holds exactly
                    // the moves that have to be reverted.
                    continue;
                }
                ASSERT_EQ(thread->height, height + 1);
                EXPECT_EQ(thread->moveStack[height], move);
                if (piece >= 0) {
                    EXPECT_EQ(thread->pieceStack[height], piece);
                }
                made.push_back(move);
                boards.push_back(before);
            }
            while (!made.empty()) {
                revert(thread, &thread->board, made.back());
                // After a revert the height must equal the number of moves still standing, which
                // is one less than made.size() until the pop below.
                ASSERT_EQ(thread->height, int(made.size()) - 1);
                expectSameBoard(thread->board, boards.back(), std::string(fen) + " walk " + std::to_string(walk));
                made.pop_back();
                boards.pop_back();
            }
        }
    }
}

TEST(MoveWrappers, ApplyLegalRecordsLikeApply) {
    ThreadPool pool = makePool(1);
    SearchThread* thread = pool.get();
    thread->board = boardFrom(StartPosition);
    const Board before = thread->board;
    const Move move = makeMove(1, 18, NORMAL_MOVE);  // Nb1-c3
    // Unlike apply, nothing is checked on return, so the move passed must already be known to be
    // legal; the stacks are filled in the same way.
    applyLegal(thread, &thread->board, move);
    EXPECT_EQ(thread->height, 1);
    EXPECT_EQ(thread->moveStack[0], move);
    EXPECT_EQ(thread->pieceStack[0], KNIGHT);
    EXPECT_EQ(thread->board.turn, BLACK);
    revert(thread, &thread->board, move);
    expectSameBoard(thread->board, before, "after applyLegal and revert");
}

}  // namespace
