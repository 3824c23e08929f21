#pragma once
// Memory for large tables read at random (the transposition table, the
// network's weights): on Linux, transparent huge pages where the kernel
// grants them, so that a random read seldom misses the TLB.
#include <cstddef>

constexpr size_t HUGE_PAGE_BYTES = size_t(2) << 20;

// Asks for huge pages for the whole huge pages inside [block, block + bytes).
// Advice only: it reaches a page not yet touched, and does nothing elsewhere.
void adviseHugePages(void* block, size_t bytes);

// Untouched memory for a table of bytes, aligned to at least a cache line:
// on Linux to a huge page, in whole huge pages and so advised. Throws
// std::bad_alloc as new does; freed by freeLargeTable with the same size.
void* allocateLargeTable(size_t bytes);
void freeLargeTable(void* block, size_t bytes);
