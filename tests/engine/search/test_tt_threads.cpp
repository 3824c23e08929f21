// The transposition table under concurrent use. Entries read while other
// threads store may mix fields of different stores; what a reader takes
// from them must still be safe to use. `tools/check/tsan.sh tests` runs
// these tests under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "board/makemove.h"
#include "movegen/movegen.h"
#include "test_support.h"
#include "tt/transposition.h"

namespace {

// Eight threads of 60000 operations make 480000 in all; the hit threshold in the test below is
// derived from these two constants.
constexpr int HAMMER_THREADS = 8;
constexpr int HAMMER_OPERATIONS = 60000;

// Positions whose keys the threads share, so stores and probes collide.
std::vector<Board> sharedPositions() {
    // The boards are gathered by random play of up to 40 plies from three start positions, so
    // there are at most 120. The seed is fixed, so each call picks moves by the same random
    // numbers. A board is stored before its moves are generated, so a mate or stalemate still
    // enters the list before the walk breaks off.
    std::vector<Board> boards;
    std::mt19937 random(7);
    for (const char* fen : {StartPosition, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                            "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"}) {
        Board board = boardFrom(fen);
        for (int ply = 0; ply < 40; ply++) {
            boards.push_back(board);
            Move moves[MOVE_LIST_SIZE];
            const int count = genAllLegalMoves(&board, moves);
            if (count == 0) break;
            UndoInfo undo;
            applyMove(&board, moves[random() % count], &undo);
        }
    }
    return boards;
}

// Plain ints are enough here: a thread writes to its own element, and the totals are read after
// all threads have joined.
struct HammerResult {
    int hits = 0, movesPlayed = 0, badBounds = 0, badHashfull = 0, brokenBoards = 0;
};

// Stores moves of the positions (or garbage) under their keys and under
// random keys of a few buckets; plays every probed move that is pseudo-legal.
void hammer(std::vector<Board> boards, uint32_t seed, HammerResult* result) {
    std::mt19937_64 random(seed);
    for (int i = 0; i < HAMMER_OPERATIONS; i++) {
        // The reference points into this thread's own copy of the boards, so making and unmaking
        // moves below touches no memory of another thread.
        Board& board = boards[random() % boards.size()];
        // Three keys in four are the board's own hash. The rest keep 16 random high bits and 6
        // random low bits, so they crowd into 64 low values and fight over the same places.
        const uint64_t key = random() % 4 ? board.hash : (random() & 0xFFFF00000000003Full);
        if (random() % 2) {
            Move moves[MOVE_LIST_SIZE];
            const int count = genAllNoisyMoves(&board, moves);
            // The test of count comes first because a position without noisy moves would make the
            // modulo divide by zero. About half of the other stores also use a random move word,
            // so that probes return moves unfit for the board.
            const Move move = count && random() % 2 ? moves[random() % count] : Move(random());
            // The remainder runs from 0 to 64000, so the value lies from -32000 to 32000. The eval
            // below lies likewise from -1000 to 1000, the depth from 0 to 127 and the bound from 1
            // to 3.
            const int value = int(random() % 64001) - 32000;
            storeTTEntry(key, move, valueToTT(value, int(random() % 128)), int(random() % 2001) - 1000,
                         int(random() % 128), int(1 + random() % 3));
        } else {
            Move move;
            int value, eval, depth, bound;
            if (!getTTEntry(key, int(random() % 128), &move, &value, &eval, &depth, &bound)) continue;
            result->hits++;
            result->badBounds += bound < BOUND_LOWER || bound > BOUND_EXACT;
            // The probed move may belong to another position or be garbage, so it must pass this
            // filter before applyMove may see it.
            if (moveIsPseudoLegal(&board, move)) {
                const Board before = board;
                UndoInfo undo;
                applyMove(&board, move, &undo);
                revertMove(&board, move, &undo);
                // Comparing the FEN as well as the hash catches a board whose pieces or state
                // changed while its hash was restored. The bool adds 0 or 1.
                result->brokenBoards += board.hash != before.hash || fenOf(board) != fenOf(before);
                result->movesPlayed++;
            }
        }
        // One thread samples the fill level while the other seven keep storing. The level is
        // counted in thousandths, hence the range from 0 to 1000.
        if (seed == 0 && i % 1000 == 0) {
            const int full = hashfullTT();
            result->badHashfull += full < 0 || full > 1000;
        }
    }
}

TEST(TranspositionTableThreads, EightThreadsStoringAndProbingStayConsistent) {
    initEngineOnce();
    // A small table makes the threads collide more often. The last line of the test sets size 16
    // again, because the table is global and outlives this test.
    initTT(2);
    const std::vector<Board> boards = sharedPositions();
    std::vector<HammerResult> results(HAMMER_THREADS);
    std::vector<std::thread> threads;
    // std::thread copies its arguments, which gives each thread its own boards. The results vector
    // already has its final size, so the pointers into it stay valid.
    for (int t = 0; t < HAMMER_THREADS; t++) threads.emplace_back(hammer, boards, uint32_t(t), &results[t]);
    for (auto& thread : threads) thread.join();

    HammerResult total;
    for (const HammerResult& r : results) {
        total.hits += r.hits;
        total.movesPlayed += r.movesPlayed;
        total.badBounds += r.badBounds;
        total.badHashfull += r.badHashfull;
        total.brokenBoards += r.brokenBoards;
    }
    // The threshold is 8 * 60000 / 8 = 60000 hits. About half of the 480000 operations are probes,
    // so roughly one probe in four has to hit.
    EXPECT_GT(total.hits, HAMMER_THREADS * HAMMER_OPERATIONS / 8) << "the threads must share entries";
    EXPECT_GT(total.movesPlayed, 1000);
    EXPECT_EQ(total.badBounds, 0);
    EXPECT_EQ(total.badHashfull, 0);
    EXPECT_EQ(total.brokenBoards, 0);
    initTT(16);
}

TEST(TranspositionTableThreads, LargeTableIsClearedByWorkerThreads) {
    initEngineOnce();
    ASSERT_TRUE(initTT(256));
    // The low bits of the keys are 0, the whole mask, the first value past its middle and 0x777,
    // which spreads them over the table. With a mask of 0xFF the third would be 0xFF / 2 + 1 =
    // 0x80. The high 16 bits differ from key to key.
    const uint64_t keys[] = {0x1234'0000'0000'0000ull, 0xFFFF'0000'0000'0000ull | Table.hashMask,
                             0x8000'0000'0000'0000ull | (Table.hashMask / 2 + 1), 0x0001'0000'0000'0777ull};
    for (uint64_t key : keys) storeTTEntry(key, 1, 2, 3, 4, BOUND_EXACT);
    Move move;
    int value, eval, depth, bound;
    // Without this check the misses expected after clearTT would also pass if the stores had not
    // worked.
    for (uint64_t key : keys) EXPECT_TRUE(getTTEntry(key, 0, &move, &value, &eval, &depth, &bound));
    clearTT();
    for (uint64_t key : keys) EXPECT_FALSE(getTTEntry(key, 0, &move, &value, &eval, &depth, &bound)) << key;
    initTT(16);
}

}  // namespace
