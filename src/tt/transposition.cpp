#include "tt/transposition.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/library.h"
#include "platform/memory.h"
#include "tt/transposition.h"

TTable Table;

// The block as returned by the allocator; buckets starts at its first
// cache-line boundary.
static void* TableAllocation;

constexpr int MIN_BUCKET_BITS = 16;  // 2 MB
constexpr size_t CACHE_LINE = 64;
constexpr uint8_t BOUND_BITS = 3;

// Large tables on transparent huge pages: fewer TLB misses on every probe.
// A large calloc block is fresh, untouched memory, so the advice reaches it
// before its first page is faulted in and costs nothing until then.
static void* allocateZeroed(size_t bytes) {
    void* block = std::calloc(1, bytes);
    adviseHugePages(block, bytes);
    return block;
}

// Number of bucket bits for a request: the largest power of two not above
// the request, and never below 2 MB.
static int bucketBitsFor(uint64_t megabytes) {
    const uint64_t half = std::min<uint64_t>(megabytes, UINT64_C(1) << 40) * (1 << 20) / 2;
    if (half < (UINT64_C(1) << 21)) return MIN_BUCKET_BITS;
    int bits = MIN_BUCKET_BITS + 1;
    while (sizeof(TTBucket) * (UINT64_C(1) << bits) <= half) bits++;
    return bits;
}

static uint64_t tableBytes() { return (Table.hashMask + 1) * sizeof(TTBucket); }

bool initTTWith(uint64_t megabytes, TTAllocator allocate) {
    const int wanted = bucketBitsFor(megabytes);
    const uint64_t oldBuckets = Table.hashMask ? Table.hashMask + 1 : 0;

    // The new array is allocated before the old one is released, so that a
    // failure can fall back to smaller sizes or, in the end, the old table.
    for (int bits = wanted; bits >= MIN_BUCKET_BITS; bits--) {
        const uint64_t buckets = UINT64_C(1) << bits;
        if (buckets == oldBuckets) {
            clearTT();
            return bits == wanted;
        }
        void* block = allocate(buckets * sizeof(TTBucket) + CACHE_LINE);
        if (!block) continue;
        std::free(TableAllocation);
        TableAllocation = block;
        const uintptr_t aligned = (reinterpret_cast<uintptr_t>(block) + CACHE_LINE - 1) & ~(CACHE_LINE - 1);
        Table.buckets = reinterpret_cast<TTBucket*>(aligned);
        Table.hashMask = buckets - 1;
        return bits == wanted;
    }

    if (oldBuckets) {
        clearTT();
        return false;
    }
    // Not even the smallest table fits at start-up: nothing can work.
    std::fprintf(stderr, "cannot allocate a %d MB transposition table\n",
                 int((sizeof(TTBucket) << MIN_BUCKET_BITS) >> 20));
    std::exit(1);
}

bool initTT(uint64_t megabytes) { return initTTWith(megabytes, allocateZeroed); }

int hashSizeMBTT() { return int(tableBytes() >> 20); }

int hashLimitMB() {
    const uint64_t usable = usableMemoryBytes();
    if (usable == 0) return MAX_HASH_MB;
    return int(std::clamp<uint64_t>(usable / 4 * 3 >> 20, MIN_HASH_MB, MAX_HASH_MB));
}

int hashOptionMaxMB() {
#if defined(__EMSCRIPTEN__)
    return hashLimitMB();
#else
    return MAX_HASH_MB;
#endif
}

void clearTT() {
    // Large tables are cleared by several threads; a single thread needs
    // seconds for many gigabytes.
    constexpr uint64_t BYTES_PER_THREAD = UINT64_C(128) << 20;
    char* const start = reinterpret_cast<char*>(Table.buckets);
    const uint64_t bytes = tableBytes();
    const uint64_t cores = std::max(1u, std::thread::hardware_concurrency());
    const uint64_t workers = std::clamp<uint64_t>(bytes / BYTES_PER_THREAD, 1, cores);
    if (workers == 1) {
        std::memset(start, 0, bytes);
        return;
    }
    const uint64_t share = bytes / workers;
    std::vector<std::thread> clearers;
    for (uint64_t i = 0; i < workers; i++) {
        const uint64_t begin = i * share, end = i + 1 == workers ? bytes : begin + share;
        // Without a thread to spare, this one clears the share itself.
        try {
            clearers.emplace_back([=] { std::memset(start + begin, 0, end - begin); });
        } catch (const std::system_error&) {
            std::memset(start + begin, 0, end - begin);
        }
    }
    for (auto& clearer : clearers) clearer.join();
}

void resetTTAge() { Table.generation = 0; }

void updateTT() { Table.generation = uint8_t(Table.generation + 4); }

int hashfullTT() {
    int used = 0;
    for (int i = 0; i < 1000; i++)
        for (TTEntry& slot : Table.buckets[i].slots) {
            const uint8_t byte = loadRelaxed(slot.generation);
            used += (byte & BOUND_BITS) && (byte & 0xFC) == Table.generation;
        }
    return used / 3;
}

int getTTEntry(uint64_t key, int height, Move* move, int* value, int* eval, int* depth, int* bound) {
    const uint16_t hash16 = uint16_t(key >> 48);
    TTBucket& bucket = Table.buckets[key & Table.hashMask];

    for (TTEntry& slot : bucket.slots) {
        if (loadRelaxed(slot.hash16) != hash16) continue;
        // A slot never written has no bound; it is no hit even for a key
        // whose top bits are zero like its empty fields.
        const uint8_t byte = loadRelaxed(slot.generation);
        if (!(byte & BOUND_BITS)) continue;

        storeRelaxed(slot.generation, uint8_t((byte & BOUND_BITS) | Table.generation));
        *depth = loadRelaxed(slot.depth);
        *bound = byte & BOUND_BITS;
        *value = valueFromTT(loadRelaxed(slot.value), height);
        *eval = loadRelaxed(slot.eval);
        *move = loadRelaxed(slot.move);
        return 1;
    }
    return 0;
}

// Depth less the searches since the slot was last stored or hit, four per search.
static int replacementWorth(TTEntry& slot) {
    return loadRelaxed(slot.depth) - ((259 + Table.generation - loadRelaxed(slot.generation)) & 0xFC);
}

void storeTTEntry(uint64_t key, Move move, int value, int eval, int depth, int bound) {
    const uint16_t hash16 = uint16_t(key >> 48);
    TTBucket& bucket = Table.buckets[key & Table.hashMask];

    TTEntry* target = nullptr;
    for (TTEntry& slot : bucket.slots)
        if (loadRelaxed(slot.hash16) == hash16) {
            target = &slot;
            break;
        }

    if (target) {
        if (bound != BOUND_EXACT && depth < loadRelaxed(target->depth) - 3) return;
    } else {
        target = &bucket.slots[0];
        if (replacementWorth(bucket.slots[1]) <= replacementWorth(*target)) target = &bucket.slots[1];
        if (replacementWorth(bucket.slots[2]) <= replacementWorth(*target)) target = &bucket.slots[2];
    }

    storeRelaxed(target->depth, int8_t(depth));
    storeRelaxed(target->generation, uint8_t(Table.generation | bound));
    storeRelaxed(target->eval, int16_t(eval));
    storeRelaxed(target->value, int16_t(value));
    storeRelaxed(target->move, uint16_t(move));
    storeRelaxed(target->hash16, hash16);
}

int valueToTT(int value, int height) {
    return value >= TBWIN_IN_MAX ? value + height : value <= -TBWIN_IN_MAX ? value - height : value;
}

int valueFromTT(int value, int height) {
    return value >= TBWIN_IN_MAX ? value - height : value <= -TBWIN_IN_MAX ? value + height : value;
}
