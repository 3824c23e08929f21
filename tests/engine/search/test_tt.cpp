// The transposition table: sizing, replacement, ageing, occupancy and the
// conversion of mate and tablebase scores.
#include <gtest/gtest.h>

#include <cstdlib>

#include "test_support.h"
#include "tt/transposition.h"

namespace {

// A key in bucket `bucket` whose top 16 bits are `tag`.
uint64_t keyFor(uint64_t bucket, uint16_t tag) { return (uint64_t(tag) << 48) | bucket; }

// Gathers the out-parameters of getTTEntry, so that a test can look up and compare in one
// expression.
struct Probe {
    bool hit;
    Move move;
    int value, eval, depth, bound;
};

// The fields start at zero, so after a miss only hit should be relied on. The default height of 0
// leaves mate scores as they are stored.
Probe probe(uint64_t key, int height = 0) {
    Probe p{};
    p.hit = getTTEntry(key, height, &p.move, &p.value, &p.eval, &p.depth, &p.bound);
    return p;
}

// Every test starts from a fresh default table and leaves one behind.
class TranspositionTable : public ::testing::Test {
protected:
    void SetUp() override {
        initEngineOnce();
        ASSERT_TRUE(initTT(16));
        // The table is a global and initTT does not touch the generation, so it is reset by hand;
        // the ageing tests count from 0.
        Table.generation = 0;  // as at start-up; earlier tests in this process advance it
    }
    void TearDown() override { initTT(16); }
};

TEST_F(TranspositionTable, SizeIsLargestPowerOfTwoNotAboveRequestAndAtLeastTwo) {
    const struct {
        uint64_t requested;
        // Sizes round down to a power of two, as 100 gives 64 and 24 gives 16, with 2 MB as the
        // floor even for a request of 0.
        int allocated;
    } cases[] = {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 4}, {7, 4}, {16, 16}, {24, 16}, {100, 64}, {128, 128}};
    for (const auto& c : cases) {
        EXPECT_TRUE(initTT(c.requested));
        EXPECT_EQ(hashSizeMBTT(), c.allocated) << c.requested << " MB";
        // The mask is the bucket count less one, so this ties the index range to the memory
        // allocated.
        EXPECT_EQ((Table.hashMask + 1) * sizeof(TTBucket), uint64_t(c.allocated) << 20);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(Table.buckets) % 64, 0u) << "buckets start on a cache line";
    }
}

TEST_F(TranspositionTable, ResizeDiscardsEntriesButKeepsGeneration) {
    // Advances the generation first; at 0, keeping it could not be told from resetting it.
    updateTT();
    const uint8_t generation = Table.generation;
    storeTTEntry(keyFor(5, 77), 123, 50, 40, 6, BOUND_EXACT);
    ASSERT_TRUE(probe(keyFor(5, 77)).hit);
    initTT(32);
    EXPECT_FALSE(probe(keyFor(5, 77)).hit);
    EXPECT_EQ(Table.generation, generation);
}

// The allocator is handed over as a plain function and cannot carry state, so its limit lives in a
// static that each test sets before use.
static uint64_t allocationLimit;
static void* limitedAllocator(size_t bytes) { return bytes > allocationLimit ? nullptr : std::calloc(1, bytes); }

TEST_F(TranspositionTable, RefusedAllocationFallsBackToLargestSizeThatFits) {
    // Starting at 2 MB proves that the 8 MB found later is a new table and not the old one kept.
    initTT(2);
    // The 4096 bytes on top leave room for what alignment may add to the 8 MB. 64, 32 and 16 MB
    // are all refused.
    allocationLimit = (8u << 20) + 4096;
    // False reports that the requested size was not obtained, although a smaller, usable table is
    // in place.
    EXPECT_FALSE(initTTWith(64, limitedAllocator));
    EXPECT_EQ(hashSizeMBTT(), 8);
    // The last bucket is used on purpose: a mask still sized for a larger table would reach past
    // the allocation.
    storeTTEntry(keyFor(Table.hashMask, 9), 321, 10, 20, 3, BOUND_LOWER);
    EXPECT_EQ(probe(keyFor(Table.hashMask, 9)).move, 321);
}

TEST_F(TranspositionTable, RefusedAllocationKeepsPreviousTableCleared) {
    storeTTEntry(keyFor(3, 3), 321, 10, 20, 3, BOUND_LOWER);
    // With a limit of 0 every request fails, so the 16 MB table from SetUp has to stay in service.
    allocationLimit = 0;
    EXPECT_FALSE(initTTWith(1024, limitedAllocator));
    EXPECT_EQ(hashSizeMBTT(), 16);
    EXPECT_FALSE(probe(keyFor(3, 3)).hit) << "a resize, even a failed one, starts empty";
    storeTTEntry(keyFor(3, 3), 321, 10, 20, 3, BOUND_LOWER);
    EXPECT_TRUE(probe(keyFor(3, 3)).hit);
}

TEST_F(TranspositionTable, StoredFieldsReadBack) {
    const uint64_t key = 0x9A3C'1234'5678'9ABCull;
    storeTTEntry(key, 0x1234, -250, 31, 17, BOUND_UPPER);
    Probe p = probe(key);
    ASSERT_TRUE(p.hit);
    EXPECT_EQ(p.move, 0x1234);
    EXPECT_EQ(p.value, -250);
    EXPECT_EQ(p.eval, 31);
    EXPECT_EQ(p.depth, 17);
    EXPECT_EQ(p.bound, BOUND_UPPER);
    // The depth of 18 is above the 17 already stored, so this store replaces the entry and shows
    // that the missing move is written too.
    storeTTEntry(key, MOVE_NONE, 5, VALUE_NONE, 18, BOUND_LOWER);
    p = probe(key);
    EXPECT_EQ(p.move, MOVE_NONE) << "a store without a move erases the old move";
    EXPECT_EQ(p.eval, VALUE_NONE);
}

TEST_F(TranspositionTable, SlotIsRecognisedByBucketAndTopSixteenBitsOnly) {
    storeTTEntry(keyFor(42, 0xBEEF), 77, 1, 2, 3, BOUND_EXACT);
    // Bits 24 to 39 lie above the bucket index of a 16 MB table and below the tag. Two keys that
    // differ only there share an entry, so a hit does not prove that the position is the same.
    EXPECT_TRUE(probe(keyFor(42, 0xBEEF) | (uint64_t(0x5A5A) << 24)).hit) << "middle bits play no part";
    EXPECT_FALSE(probe(keyFor(42, 0xBEEE)).hit);
    EXPECT_FALSE(probe(keyFor(43, 0xBEEF)).hit);
}

TEST_F(TranspositionTable, EmptySlotIsNoHitForKeyWithZeroTopBits) {
    // An empty slot has a zero tag just as this key does, so the tag alone cannot decide a hit.
    EXPECT_FALSE(probe(keyFor(11, 0)).hit);
    storeTTEntry(keyFor(11, 0), 99, 7, 8, 2, BOUND_LOWER);
    Probe p = probe(keyFor(11, 0));
    EXPECT_TRUE(p.hit);
    EXPECT_EQ(p.move, 99);
}

TEST_F(TranspositionTable, SameKeyIsOverwrittenOnlyByExactOrNotMuchShallowerStores) {
    const uint64_t key = keyFor(7, 1000);
    const struct {
        int depth, bound;
        bool replaces;
    } cases[] = {
        {6, BOUND_LOWER, false}, {6, BOUND_UPPER, false}, {7, BOUND_LOWER, true},
        {2, BOUND_EXACT, true},  {12, BOUND_UPPER, true}, {0, BOUND_LOWER, false},
    };
    // Against a stored depth of 10, a store that is not exact is accepted from depth 7 up and
    // refused at 6, while an exact one is accepted even at 2. A refused store must leave the old
    // move, depth and value together, with no mixing of the two.
    for (const auto& c : cases) {
        clearTT();
        storeTTEntry(key, 111, 40, 30, 10, BOUND_LOWER);
        storeTTEntry(key, 222, 50, 35, c.depth, c.bound);
        Probe p = probe(key);
        ASSERT_TRUE(p.hit);
        EXPECT_EQ(p.move, c.replaces ? 222 : 111) << "depth " << c.depth << " bound " << c.bound;
        EXPECT_EQ(p.depth, c.replaces ? c.depth : 10);
        EXPECT_EQ(p.value, c.replaces ? 50 : 40);
    }
}

// Fills slot i of bucket 9 with the key tagged i + 1 at depths[i] (stores
// into an empty bucket go to its last free slot), stores a fourth key and
// tells which tag was evicted.
static int evictedTag(const int depths[3]) {
    for (int i = 2; i >= 0; i--) storeTTEntry(keyFor(9, uint16_t(i + 1)), 1, 0, 0, depths[i], BOUND_LOWER);
    // Confirms the layout, since the expected victims below are given by slot position.
    for (int i = 0; i < 3; i++) EXPECT_EQ(Table.buckets[9].slots[i].hash16, i + 1);
    // The new entry is shallower than the others but still goes in: a different key in a full
    // bucket always displaces one of them.
    storeTTEntry(keyFor(9, 4), 1, 0, 0, 1, BOUND_LOWER);
    // 0 means nothing was lost, and -1 means more than one was, so neither can pass for a valid
    // tag.
    int evicted = 0;
    for (int tag = 1; tag <= 3; tag++)
        if (!probe(keyFor(9, uint16_t(tag))).hit) evicted = evicted ? -1 : tag;
    return evicted;
}

TEST_F(TranspositionTable, VictimIsShallowestSlotLaterOnTies) {
    const struct {
        int depths[3];
        int evicted;
    } cases[] = {{{5, 6, 7}, 1}, {{6, 5, 7}, 2}, {{7, 6, 5}, 3}, {{5, 5, 9}, 2},
                 {{5, 9, 5}, 3}, {{5, 5, 5}, 3}, {{9, 4, 4}, 3}};
    for (const auto& c : cases) {
        clearTT();
        EXPECT_EQ(evictedTag(c.depths), c.evicted) << c.depths[0] << " " << c.depths[1] << " " << c.depths[2];
    }
}

TEST_F(TranspositionTable, OldEntriesLoseFourDepthPerSearch) {
    // The exact bound gives no protection against other keys: its worth of 2 is below the 5 and 3
    // stored later, so it is the one evicted.
    storeTTEntry(keyFor(9, 1), 1, 0, 0, 10, BOUND_EXACT);  // two searches old: worth 10 - 8 = 2
    updateTT();
    updateTT();
    storeTTEntry(keyFor(9, 2), 1, 0, 0, 5, BOUND_LOWER);
    storeTTEntry(keyFor(9, 3), 1, 0, 0, 3, BOUND_UPPER);
    storeTTEntry(keyFor(9, 4), 1, 0, 0, 1, BOUND_LOWER);
    EXPECT_FALSE(probe(keyFor(9, 1)).hit);
    EXPECT_TRUE(probe(keyFor(9, 2)).hit);
    EXPECT_TRUE(probe(keyFor(9, 3)).hit);
}

TEST_F(TranspositionTable, AgeingWrapsWithTheGenerationCounter) {
    // Each search advances the generation by 4, so 63 x 4 = 252 and the next step overflows the
    // 8-bit counter to 0. The age must be taken modulo 256, where 0 - 252 is 4, or one search. The
    // entry is then worth 10 - 4 = 6, and the one of depth 5 goes instead.
    for (int i = 0; i < 63; i++) updateTT();  // generation 252
    storeTTEntry(keyFor(9, 1), 1, 0, 0, 10, BOUND_EXACT);
    updateTT();  // wraps to 0: the entry is one search old, worth 6
    EXPECT_EQ(Table.generation, 0);
    storeTTEntry(keyFor(9, 2), 1, 0, 0, 5, BOUND_LOWER);
    storeTTEntry(keyFor(9, 3), 1, 0, 0, 8, BOUND_LOWER);
    storeTTEntry(keyFor(9, 4), 1, 0, 0, 1, BOUND_LOWER);
    EXPECT_TRUE(probe(keyFor(9, 1)).hit);
    EXPECT_FALSE(probe(keyFor(9, 2)).hit);
}

TEST_F(TranspositionTable, ProbeHitMakesAnOldEntryCurrent) {
    storeTTEntry(keyFor(9, 1), 1, 0, 0, 10, BOUND_EXACT);
    // Fills the other sampled buckets with entries that are about to grow old, so that hashfull
    // has something it must leave out.
    for (int b = 0; b < 1000; b++)
        if (b != 9)
            for (int tag = 1; tag <= 3; tag++) storeTTEntry(keyFor(b, uint16_t(tag)), 1, 0, 0, 1, BOUND_LOWER);
    updateTT();
    updateTT();
    EXPECT_EQ(hashfullTT(), 0) << "entries of earlier searches count for nothing";
    // This lookup also writes: it renews the entry's generation. Without that the entry would be
    // worth 10 - 8 = 2 and be evicted below in place of the depth 3 one.
    EXPECT_EQ(probe(keyFor(9, 1)).bound, BOUND_EXACT) << "the hit keeps the bound";
    EXPECT_EQ(hashfullTT(), 0) << "one slot of 3000 rounds down";
    storeTTEntry(keyFor(9, 2), 1, 0, 0, 5, BOUND_LOWER);
    storeTTEntry(keyFor(9, 3), 1, 0, 0, 3, BOUND_LOWER);
    storeTTEntry(keyFor(9, 4), 1, 0, 0, 1, BOUND_LOWER);
    EXPECT_TRUE(probe(keyFor(9, 1)).hit) << "a hit entry is protected like a fresh one";
    EXPECT_FALSE(probe(keyFor(9, 3)).hit);
}

TEST_F(TranspositionTable, HashfullCountsCurrentSlotsOfFirstThousandBuckets) {
    EXPECT_EQ(hashfullTT(), 0);
    for (int b = 0; b < 1000; b++)
        for (int tag = 1; tag <= 3; tag++) storeTTEntry(keyFor(b, uint16_t(tag)), 1, 0, 0, 1, BOUND_LOWER);
    EXPECT_EQ(hashfullTT(), 1000);
    for (int b = 1000; b < 1100; b++) storeTTEntry(keyFor(b, 1), 1, 0, 0, 1, BOUND_LOWER);
    EXPECT_EQ(hashfullTT(), 1000) << "later buckets are not sampled";
    updateTT();
    EXPECT_EQ(hashfullTT(), 0);
    // Each probe renews one slot, which makes 500 of the 3000 sampled slots current: 500 x 1000 /
    // 3000 = 166 after rounding down.
    for (int b = 0; b < 500; b++) probe(keyFor(b, 1));
    EXPECT_EQ(hashfullTT(), 166);
    clearTT();
    EXPECT_EQ(hashfullTT(), 0);
}

TEST_F(TranspositionTable, MateAndTablebaseScoresAreStoredRelativeToTheNode) {
    const struct {
        // Scores of 31000 and beyond, of either sign, move away from zero by the height when
        // stored and back when read; 30999 is an ordinary score and stays as it is.
        int value, height, stored;
    } cases[] = {
        {31990, 10, 32000},  {-31990, 10, -32000}, {30999, 10, 30999}, {-30999, 10, -30999},  {31000, 3, 31003},
        {-31000, 3, -31003}, {MATE - 5, 5, MATE},  {0, 50, 0},         {TBWIN - 6, 6, TBWIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(valueToTT(c.value, c.height), c.stored) << c.value << " at " << c.height;
        EXPECT_EQ(valueFromTT(c.stored, c.height), c.value);
    }
    EXPECT_EQ(valueFromTT(32000, 4), 31996);
    EXPECT_EQ(valueFromTT(-32000, 4), -31996);

    // Stored at height 10, 31990 becomes 32000; read at height 4 it becomes 31996. The entry holds
    // the distance from its own node, so it fits any path that reaches the position.
    storeTTEntry(keyFor(1, 1), 1, valueToTT(31990, 10), 0, 5, BOUND_LOWER);
    EXPECT_EQ(probe(keyFor(1, 1), 4).value, 31996) << "the probe converts to the reader's height";
    storeTTEntry(keyFor(2, 1), 1, valueToTT(-MATE + 20, 20), 0, 5, BOUND_UPPER);
    EXPECT_EQ(probe(keyFor(2, 1), 2).value, -MATE + 2);
}

}  // namespace
