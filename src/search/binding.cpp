#include "search/binding.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

int buildGroupTable(const ProcessorTopology& topology, int* table, int capacity) {
    if (topology.nodes <= 0) return 0;
    int length = 0;
    for (int node = 0; node < topology.nodes; node++)
        for (int i = 0; i < topology.cores / topology.nodes && length < capacity; i++) table[length++] = node;
    for (int j = 0; j < topology.threads - topology.cores && length < capacity; j++)
        table[length++] = j % topology.nodes;
    return length;
}

bool parseCpuList(const char* text, uint64_t* mask, int maskWords) {
    std::memset(mask, 0, sizeof(uint64_t) * maskWords);
    const char* p = text;
    while (*p && *p != '\n') {
        char* end;
        long first = std::strtol(p, &end, 10);
        if (end == p || first < 0) return false;
        long last = first;
        p = end;
        if (*p == '-') {
            last = std::strtol(p + 1, &end, 10);
            if (end == p + 1 || last < first) return false;
            p = end;
        }
        for (long cpu = first; cpu <= last && cpu < 64L * maskWords; cpu++) mask[cpu / 64] |= 1ULL << (cpu % 64);
        if (*p == ',') p++;
        else if (*p && *p != '\n') return false;
    }
    return true;
}

#if defined(__linux__)

constexpr int MASK_WORDS = MAX_GROUP_TABLE / 64;
constexpr int MAX_NODES = 64;

static bool readLine(const char* path, char* text, int size) {
    FILE* file = std::fopen(path, "r");
    if (!file) return false;
    bool ok = std::fgets(text, size, file) != nullptr;
    std::fclose(file);
    return ok;
}

static int countBits(const uint64_t* mask) {
    int count = 0;
    for (int w = 0; w < MASK_WORDS; w++) count += __builtin_popcountll(mask[w]);
    return count;
}

// Reads the processors of every NUMA node from sysfs. Nodes are numbered
// densely in the order found, so a gap in the kernel's numbering is harmless.
static int readNodeMasks(uint64_t (*masks)[MASK_WORDS]) {
    int nodes = 0;
    char path[96], text[4096];
    for (int id = 0; id < 1024 && nodes < MAX_NODES; id++) {
        std::snprintf(path, sizeof path, "/sys/devices/system/node/node%d/cpulist", id);
        if (!readLine(path, text, sizeof text)) continue;
        if (!parseCpuList(text, masks[nodes], MASK_WORDS) || countBits(masks[nodes]) == 0) continue;
        nodes++;
    }
    return nodes;
}

// A core is counted at its first hardware thread: the lowest processor of its sibling list.
static int countCores(const uint64_t (*masks)[MASK_WORDS], int nodes) {
    int cores = 0;
    char path[128], text[4096];
    uint64_t siblings[MASK_WORDS];
    for (int node = 0; node < nodes; node++)
        for (int cpu = 0; cpu < 64 * MASK_WORDS; cpu++) {
            if (!(masks[node][cpu / 64] >> (cpu % 64) & 1)) continue;
            std::snprintf(path, sizeof path, "/sys/devices/system/cpu/cpu%d/topology/thread_siblings_list", cpu);
            bool first = true;
            if (readLine(path, text, sizeof text) && parseCpuList(text, siblings, MASK_WORDS))
                for (int other = 0; other < cpu; other++)
                    if (siblings[other / 64] >> (other % 64) & 1) first = false;
            cores += first;
        }
    return cores;
}

static int nodeOfThread(int index, uint64_t (*masks)[MASK_WORDS]) {
    int nodes = readNodeMasks(masks);
    if (nodes <= 1) return -1;  // nothing to gain on a single node
    ProcessorTopology topology{nodes, countCores(masks, nodes), 0};
    for (int node = 0; node < nodes; node++) topology.threads += countBits(masks[node]);
    int table[MAX_GROUP_TABLE];
    int length = buildGroupTable(topology, table, MAX_GROUP_TABLE);
    return index >= 0 && index < length ? table[index] : -1;
}

int bestGroup(int index) {
    uint64_t masks[MAX_NODES][MASK_WORDS];
    return nodeOfThread(index, masks);
}

void bindThisThread(int index) {
    uint64_t masks[MAX_NODES][MASK_WORDS];
    int node = nodeOfThread(index, masks);
    if (node < 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = 0; cpu < 64 * MASK_WORDS && cpu < CPU_SETSIZE; cpu++)
        if (masks[node][cpu / 64] >> (cpu % 64) & 1) CPU_SET(cpu, &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

#else

int bestGroup(int) { return -1; }
void bindThisThread(int) {}

#endif
