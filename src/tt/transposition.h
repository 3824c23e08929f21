#pragma once
// The process-wide transposition table, shared by all search threads
// without locks. Every field is read and written whole through relaxed
// atomics; a reader may still see fields of two different stores, so a
// probe hit is only a hint (its move is re-checked for pseudo-legality).
#include <cstddef>
#include <cstdint>

#include "core/move.h"

// The Hash option's range, in megabytes.
constexpr int MIN_HASH_MB = 2;
constexpr int MAX_HASH_MB = 131072;

enum Bound { BOUND_NONE = 0, BOUND_LOWER = 1, BOUND_UPPER = 2, BOUND_EXACT = 3 };

struct TTEntry {
    int8_t depth;
    uint8_t generation;  // upper six bits: table generation; lower two: bound
    int16_t eval;
    int16_t value;
    uint16_t move;
    uint16_t hash16;  // key >> 48
};

struct alignas(32) TTBucket {
    TTEntry slots[3];
    uint16_t padding;
};

static_assert(sizeof(TTEntry) == 10, "entries are packed into 10 bytes");
static_assert(sizeof(TTBucket) == 32, "two buckets share a cache line");

struct TTable {
    TTBucket* buckets;
    uint64_t hashMask;   // bucket count minus one; 0 before the first allocation
    uint8_t generation;  // a multiple of 4, combined with a bound by bitwise or
};

extern TTable Table;

// Resizes the table to the largest power of two not above megabytes (at
// least 2 MB), zero-filled. When that much memory cannot be had it settles
// for the largest smaller size that can, keeping the old array if nothing
// else fits, and returns false; the table always keeps an array.
bool initTT(uint64_t megabytes);
int hashSizeMBTT();
// The largest Hash the machine can hold: three quarters of the memory this
// process can have, leaving room for the rest of the engine and the system.
int hashLimitMB();
// The Hash option's advertised maximum: MAX_HASH_MB, limited when set, where
// memory can be added; where its end is fixed (the WebAssembly heap), what fits.
int hashOptionMaxMB();
void clearTT();
// Sets the table's age back to a fresh process's, so that what a search keeps
// does not depend on how many searches came before (reproducible self-play).
void resetTTAge();
void updateTT();
int hashfullTT();

inline void prefetchTTEntry(uint64_t key) { __builtin_prefetch(&Table.buckets[key & Table.hashMask]); }

int getTTEntry(uint64_t key, int height, Move* move, int* value, int* eval, int* depth, int* bound);
void storeTTEntry(uint64_t key, Move move, int value, int eval, int depth, int bound);

// Mate and tablebase scores are stored relative to the node, not the root.
int valueToTT(int value, int height);
int valueFromTT(int value, int height);

// initTT with its allocation step replaced, so that a test can refuse sizes.
// The allocator returns zero-filled memory that std::free releases.
using TTAllocator = void* (*)(size_t bytes);
bool initTTWith(uint64_t megabytes, TTAllocator allocate);

// How much memory this process can have (memory.cpp): the smaller of the machine's
// physical memory and the limits set on the process, read from the system.

// In bytes; 0 when the system does not say.
uint64_t usableMemoryBytes();
