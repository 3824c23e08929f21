/*
 * Sizes, aligns and releases large tables. The allocating and the freeing call both round the byte
 * count with the same helper, so the sized, aligned delete receives exactly what new was given.
 */
#include "platform/memory.h"

#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

#if defined(__linux__) && defined(MADV_HUGEPAGE)
constexpr size_t TABLE_ALIGNMENT = HUGE_PAGE_BYTES;
#else
// Elsewhere a huge alignment would only waste memory (a WebAssembly heap is small).
constexpr size_t TABLE_ALIGNMENT = 64;
#endif

// Rounds up to whole alignment units: with 64, 65 bytes become 128 and 0 stays 0.
size_t tableBytes(size_t bytes) { return (bytes + TABLE_ALIGNMENT - 1) / TABLE_ALIGNMENT * TABLE_ALIGNMENT; }

}  // namespace

void adviseHugePages(void* block, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // The start rounds up and the end down, so 4 MiB starting at 3 MiB yields the range from 4 to
    // 6 MiB; a block holding no whole huge page yields no call.
    const uintptr_t first = (reinterpret_cast<uintptr_t>(block) + HUGE_PAGE_BYTES - 1) & ~(HUGE_PAGE_BYTES - 1);
    const uintptr_t last = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(HUGE_PAGE_BYTES - 1);
    if (block && last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)block;
    (void)bytes;
#endif
}

void* allocateLargeTable(size_t bytes) {
    const size_t size = tableBytes(bytes);
    void* block = ::operator new(size, std::align_val_t(TABLE_ALIGNMENT));
    adviseHugePages(block, size);
    return block;
}

void freeLargeTable(void* block, size_t bytes) {
    ::operator delete(block, tableBytes(bytes), std::align_val_t(TABLE_ALIGNMENT));
}
