#include <algorithm>
#include <cstdio>
#include <cstring>

#include "tt/transposition.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten/heap.h>

// The most the WebAssembly heap can grow to.
uint64_t usableMemoryBytes() { return emscripten_get_heap_max(); }

#elif defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>

// A limit of 0 stands for none.
static uint64_t smaller(uint64_t a, uint64_t b) { return a == 0 ? b : b == 0 ? a : std::min(a, b); }

static uint64_t readLimitFile(const char* path) {
    FILE* file = std::fopen(path, "r");
    if (!file) return 0;
    unsigned long long value = 0;
    if (std::fscanf(file, "%llu", &value) != 1) value = 0;  // "max": no limit
    std::fclose(file);
    return value;
}

// The memory.max of this process's cgroup (version 2), found through /proc/self/cgroup.
static uint64_t cgroupLimit() {
    FILE* file = std::fopen("/proc/self/cgroup", "r");
    if (!file) return 0;
    char line[512];
    uint64_t limit = 0;
    while (std::fgets(line, sizeof line, file))
        if (std::strncmp(line, "0::", 3) == 0) {
            line[std::strcspn(line, "\n")] = '\0';
            char path[600];
            std::snprintf(path, sizeof path, "/sys/fs/cgroup%s/memory.max", line + 3);
            limit = readLimitFile(path);
        }
    std::fclose(file);
    return limit;
}

static uint64_t resourceLimit(int resource) {
    struct rlimit limit;
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
    return uint64_t(limit.rlim_cur);
}

uint64_t usableMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
    uint64_t bytes = pages > 0 && pageSize > 0 ? uint64_t(pages) * uint64_t(pageSize) : 0;
    bytes = smaller(bytes, resourceLimit(RLIMIT_AS));
    bytes = smaller(bytes, resourceLimit(RLIMIT_DATA));
    return smaller(bytes, cgroupLimit());
}

#elif defined(_WIN32)
#include <windows.h>

// The smaller of physical memory and the address space left to the process
// (a job object's limit shows in both).
uint64_t usableMemoryBytes() {
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) return 0;
    return std::min(uint64_t(status.ullTotalPhys), uint64_t(status.ullTotalVirtual));
}

#else

uint64_t usableMemoryBytes() { return 0; }

#endif
