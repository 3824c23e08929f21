/*
 * Spreads search threads over the NUMA nodes of the machine and binds each one to the processors
 * of its node. The topology is read on first use, from sysfs on Linux or from the system's records
 * on Windows, and turned into a table from thread index to node. bindThisThread looks its index up
 * there and sets the affinity of the calling thread. With a single node, an unreadable topology or
 * another platform, threads are left where the system puts them.
 */
#include "search/binding.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#elif defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

// Fills whole cores first, node by node, then deals the remaining hardware threads out in turn.
// With 2 nodes, 8 cores and 16 threads the table is four 0s, four 1s, then 0, 1, 0, 1 and so on,
// 16 entries in all. The cores are taken as evenly split, and a remainder is dropped: 5 cores on 2
// nodes give 2 entries each.
int buildGroupTable(const ProcessorTopology& topology, int* table, int capacity) {
    if (topology.nodes <= 0) return 0;
    int length = 0;
    for (int node = 0; node < topology.nodes; node++)
        for (int i = 0; i < topology.cores / topology.nodes && length < capacity; i++) table[length++] = node;
    for (int j = 0; j < topology.threads - topology.cores && length < capacity; j++)
        table[length++] = j % topology.nodes;
    return length;
}

// Reads lists such as "0-3,8", which sets bits 0 to 3 and 8, or 0x10F in the first word. Empty
// text is valid and gives an empty mask. On failure the mask may be partly filled, so callers must
// not use it.
bool parseCpuList(const char* text, uint64_t* mask, int maskWords) {
    std::memset(mask, 0, sizeof(uint64_t) * maskWords);
    const char* p = text;
    while (*p && *p != '\n') {
        char* end;
        long first = std::strtol(p, &end, 10);
        // No digits were read; without this test the loop would never move on.
        if (end == p || first < 0) return false;
        long last = first;
        p = end;
        if (*p == '-') {
            last = std::strtol(p + 1, &end, 10);
            if (end == p + 1 || last < first) return false;
            p = end;
        }
        // Processors beyond the mask are dropped without an error, and the bound also keeps a huge
        // range from looping for long.
        for (long cpu = first; cpu <= last && cpu < 64L * maskWords; cpu++) mask[cpu / 64] |= 1ULL << (cpu % 64);
        if (*p == ',') p++;
        else if (*p && *p != '\n') return false;
    }
    return true;
}

// False also for an empty file. The newline stays in the text, and parseCpuList accepts it as the
// end.
static bool readLine(const char* path, char* text, int size) {
    FILE* file = std::fopen(path, "r");
    if (!file) return false;
    bool ok = std::fgets(text, size, file) != nullptr;
    std::fclose(file);
    return ok;
}

static int countBits(const uint64_t* mask) {
    int count = 0;
    for (int w = 0; w < CPU_MASK_WORDS; w++) count += __builtin_popcountll(mask[w]);
    return count;
}

// Reads the processors of every NUMA node from sysfs. Nodes are numbered
// densely in the order found, so a gap in the kernel's numbering is harmless.
static int readNodeMasks(const char* root, uint64_t (*masks)[CPU_MASK_WORDS]) {
    int nodes = 0;
    char path[512], text[4096];
    for (int id = 0; id < 1024 && nodes < MAX_NUMA_NODES; id++) {
        std::snprintf(path, sizeof path, "%s/devices/system/node/node%d/cpulist", root, id);
        if (!readLine(path, text, sizeof text)) continue;
        // A node without processors is skipped as well. nodes has not moved, so the next node
        // found reuses this slot, which parseCpuList clears first.
        if (!parseCpuList(text, masks[nodes], CPU_MASK_WORDS) || countBits(masks[nodes]) == 0) continue;
        nodes++;
    }
    return nodes;
}

// A core is counted at its first hardware thread: the lowest processor of its sibling list.
static int countCores(const char* root, const uint64_t (*masks)[CPU_MASK_WORDS], int nodes) {
    int cores = 0;
    char path[512], text[4096];
    uint64_t siblings[CPU_MASK_WORDS];
    for (int node = 0; node < nodes; node++)
        for (int cpu = 0; cpu < 64 * CPU_MASK_WORDS; cpu++) {
            // Only processors that belong to a node found earlier are counted.
            if (!(masks[node][cpu / 64] >> (cpu % 64) & 1)) continue;
            std::snprintf(path, sizeof path, "%s/devices/system/cpu/cpu%d/topology/thread_siblings_list", root, cpu);
            // If the sibling list cannot be read, the processor counts as a core of its own. With
            // siblings "0,4", processor 0 is counted and processor 4 is not.
            bool first = true;
            if (readLine(path, text, sizeof text) && parseCpuList(text, siblings, CPU_MASK_WORDS))
                for (int other = 0; other < cpu; other++)
                    if (siblings[other / 64] >> (other % 64) & 1) first = false;
            cores += first;
        }
    return cores;
}

// The machine as the system describes it, read once: it does not change while
// the engine runs, and every search thread of every search asks for it.
struct NodeBinding {
    // 0 when threads are not to be bound; bestGroup then finds no node for any index.
    int length;  // entries of table
    int table[MAX_GROUP_TABLE];
    uint64_t masks[MAX_NUMA_NODES][CPU_MASK_WORDS];
};

ProcessorTopology readProcessorTopology(const char* sysfsRoot, uint64_t (*nodeMasks)[CPU_MASK_WORDS]) {
    ProcessorTopology topology{readNodeMasks(sysfsRoot, nodeMasks), 0, 0};
    // The nodes must be read first: both counts walk the masks that readNodeMasks filled.
    topology.cores = countCores(sysfsRoot, nodeMasks, topology.nodes);
    for (int node = 0; node < topology.nodes; node++) topology.threads += countBits(nodeMasks[node]);
    return topology;
}

#if defined(_WIN32)

// Windows numbers its NUMA nodes itself and gives each a processor group and
// mask, so NodeBinding::masks stays unused. The functions are looked up at run
// time so that the engine still starts on systems that lack them.

template <typename Function>
static Function kernelFunction(const char* name) {
    // The handle is not owned, so it is not freed.
    HMODULE kernel = GetModuleHandleA("Kernel32.dll");
    return kernel ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(kernel, name))) : nullptr;
}

using TopologyQuery = BOOL(WINAPI*)(LOGICAL_PROCESSOR_RELATIONSHIP, PSYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX, PDWORD);
using NodeMaskQuery = BOOL(WINAPI*)(USHORT, PGROUP_AFFINITY);
using GroupAffinitySetter = BOOL(WINAPI*)(HANDLE, const GROUP_AFFINITY*, PGROUP_AFFINITY);

// Counts NUMA nodes, cores and hardware threads in the system's topology records.
static ProcessorTopology readMachineTopology(NodeBinding*) {
    ProcessorTopology topology{0, 0, 0};
    auto query = kernelFunction<TopologyQuery>("GetLogicalProcessorInformationEx");
    DWORD length = 0;
    // The first call passes no buffer and is expected to fail, leaving the needed size in length.
    // Any other outcome returns zero nodes, which means no binding.
    if (!query || query(RelationAll, nullptr, &length) || GetLastError() != ERROR_INSUFFICIENT_BUFFER) return topology;
    char* buffer = static_cast<char*>(std::malloc(length));
    if (!buffer) return topology;
    if (query(RelationAll, reinterpret_cast<PSYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX>(buffer), &length)) {
        for (DWORD offset = 0; offset < length;) {
            auto* record = reinterpret_cast<PSYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX>(buffer + offset);
            // Records vary in length and each gives its own size; a size of 0 would keep the loop
            // on the same record for good.
            if (record->Size == 0) break;
            if (record->Relationship == RelationNumaNode) topology.nodes++;
            if (record->Relationship == RelationProcessorCore) {
                topology.cores++;
                // A core flagged LTP_PC_SMT is counted as two hardware threads.
                topology.threads += record->Processor.Flags == LTP_PC_SMT ? 2 : 1;
            }
            offset += record->Size;
        }
    }
    std::free(buffer);
    return topology;
}

static void bindToNode(const NodeBinding&, int node) {
    auto nodeMask = kernelFunction<NodeMaskQuery>("GetNumaNodeProcessorMaskEx");
    auto setAffinity = kernelFunction<GroupAffinitySetter>("SetThreadGroupAffinity");
    GROUP_AFFINITY affinity{};
    // If a function is missing or the node's mask cannot be had, the thread keeps its affinity.
    if (nodeMask && setAffinity && nodeMask(USHORT(node), &affinity))
        setAffinity(GetCurrentThread(), &affinity, nullptr);
}

#elif defined(__linux__)

static ProcessorTopology readMachineTopology(NodeBinding* binding) {
    return readProcessorTopology("/sys", binding->masks);
}

static void bindToNode(const NodeBinding& binding, int node) {
    // node is the dense index given by readNodeMasks, not the kernel's number, so it must be
    // looked up in these same masks.
    const uint64_t* mask = binding.masks[node];
    cpu_set_t set;
    CPU_ZERO(&set);
    // Stops at the smaller of the two sets, so neither is overrun.
    for (int cpu = 0; cpu < 64 * CPU_MASK_WORDS && cpu < CPU_SETSIZE; cpu++)
        if (mask[cpu / 64] >> (cpu % 64) & 1) CPU_SET(cpu, &set);
    // The result is not checked: binding only affects speed, and after a failure the thread runs
    // on as before.
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

#endif

#if defined(_WIN32) || defined(__linux__)

static NodeBinding readNodeBinding() {
    NodeBinding binding{};
    ProcessorTopology topology = readMachineTopology(&binding);
    if (topology.nodes <= 1) return binding;  // nothing to gain on a single node
    binding.length = buildGroupTable(topology, binding.table, MAX_GROUP_TABLE);
    return binding;
}

static const NodeBinding& machineBinding() {
    // A function-local static is initialised once even when several threads arrive together; the
    // others wait for the first.
    static const NodeBinding binding = readNodeBinding();
    return binding;
}

// An index past the table gives -1, so surplus threads stay unbound: with 16 entries, index 16 is
// the first of them.
int bestGroup(int index) {
    const NodeBinding& binding = machineBinding();
    return index >= 0 && index < binding.length ? binding.table[index] : -1;
}

// Acts on the calling thread, so each thread has to call it for itself.
void bindThisThread(int index) {
    int node = bestGroup(index);
    if (node >= 0) bindToNode(machineBinding(), node);
}

#else

int bestGroup(int) { return -1; }
void bindThisThread(int) {}

#endif
