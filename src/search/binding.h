#pragma once
// Binding search threads to NUMA nodes on machines with many processors.
#include <cstdint>

#include "search/thread.h"

constexpr int MAX_GROUP_TABLE = MAX_THREADS;
constexpr int CPU_MASK_WORDS = MAX_GROUP_TABLE / 64;
constexpr int MAX_NUMA_NODES = 64;

struct ProcessorTopology {
    int nodes;    // NUMA nodes
    int cores;    // physical cores over all nodes
    int threads;  // hardware threads over all nodes
};

// Node of each search thread: first one thread per core, node by node, then
// the remaining hardware threads over the nodes in turn. Writes at most
// capacity entries and returns their number; no node gives an empty table.
int buildGroupTable(const ProcessorTopology& topology, int* table, int capacity);

// Processors listed in a kernel cpulist text such as "0-3,8-11"; sets a bit
// per processor in mask (room for maskWords words). False on a malformed text.
bool parseCpuList(const char* text, uint64_t* mask, int maskWords);

// Reads the machine below a sysfs root ("/sys" on a live system): the
// processors of each NUMA node into nodeMasks (room for MAX_NUMA_NODES), and
// the node, core and hardware-thread counts.
ProcessorTopology readProcessorTopology(const char* sysfsRoot, uint64_t (*nodeMasks)[CPU_MASK_WORDS]);

// Node for search thread index, or -1 when none can be chosen (a single
// node, no topology, or an index past the table).
int bestGroup(int index);
// Restricts the calling thread to the processors of its node; silent on failure.
void bindThisThread(int index);
