#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "search/binding.h"

namespace {

std::vector<int> groupTable(int nodes, int cores, int threads) {
    std::vector<int> table(MAX_GROUP_TABLE, -7);
    table.resize(buildGroupTable({nodes, cores, threads}, table.data(), MAX_GROUP_TABLE));
    return table;
}

TEST(ProcessorBinding, CoresFirstNodeByNodeThenSiblingsInTurn) {
    // Two nodes, 16 cores with two hardware threads each.
    std::vector<int> table = groupTable(2, 16, 32);
    ASSERT_EQ(table.size(), 32u);
    for (int i = 0; i < 8; i++) EXPECT_EQ(table[i], 0) << i;
    for (int i = 8; i < 16; i++) EXPECT_EQ(table[i], 1) << i;
    for (int i = 16; i < 32; i++) EXPECT_EQ(table[i], i % 2) << i;

    // One node, 8 cores, 16 threads: all on node 0.
    EXPECT_EQ(groupTable(1, 8, 16), std::vector<int>(16, 0));

    // Four nodes without SMT: 3 cores per node, no sibling entries.
    EXPECT_EQ(groupTable(4, 12, 12), (std::vector<int>{0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3}));

    // Cores not divisible by nodes: the remainder joins the round-robin tail.
    EXPECT_EQ(groupTable(2, 5, 6), (std::vector<int>{0, 0, 1, 1, 0}));
}

TEST(ProcessorBinding, DegenerateTopologiesGiveNoBindingAndNoOverflow) {
    EXPECT_TRUE(groupTable(0, 8, 16).empty());  // no node reported
    std::vector<int> table(4, -7);
    EXPECT_EQ(buildGroupTable({2, 64, 128}, table.data(), 4), 4);  // never past the room given
    EXPECT_EQ(table, (std::vector<int>{0, 0, 0, 0}));
}

TEST(ProcessorBinding, CpuListTexts) {
    uint64_t mask[2];
    ASSERT_TRUE(parseCpuList("0-3,8-11\n", mask, 2));
    EXPECT_EQ(mask[0], 0xF0FULL);
    ASSERT_TRUE(parseCpuList("64,66", mask, 2));
    EXPECT_EQ(mask[0], 0u);
    EXPECT_EQ(mask[1], 5u);
    ASSERT_TRUE(parseCpuList("", mask, 2));
    EXPECT_EQ(mask[0] | mask[1], 0u);
    for (const char* bad : {"x", "3-1", "1-", "1;2"}) EXPECT_FALSE(parseCpuList(bad, mask, 2)) << bad;
}

// A made-up sysfs tree: nodes with their cpulists, processors with their siblings.
struct FakeSysfs {
    std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("tessaryn-sysfs-" + std::to_string(::getpid()));
    ~FakeSysfs() { std::filesystem::remove_all(root); }
    void write(const std::string& relative, const std::string& text) const {
        std::filesystem::path path = root / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text << "\n";
    }
    void node(int id, const std::string& cpus) const {
        write("devices/system/node/node" + std::to_string(id) + "/cpulist", cpus);
    }
    void siblings(int cpu, const std::string& cpus) const {
        write("devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/thread_siblings_list", cpus);
    }
};

TEST(ProcessorBinding, TopologyFromSysfs) {
    // Two nodes of four cores with two threads each, numbered as Linux does:
    // core c has the processors c and c + 8.
    FakeSysfs sysfs;
    sysfs.node(0, "0-3,8-11");
    sysfs.node(2, "4-7,12-15");  // node ids may have gaps
    for (int cpu = 0; cpu < 16; cpu++) sysfs.siblings(cpu, std::to_string(cpu % 8) + "," + std::to_string(cpu % 8 + 8));
    static uint64_t masks[MAX_NUMA_NODES][CPU_MASK_WORDS];
    ProcessorTopology topology = readProcessorTopology(sysfs.root.c_str(), masks);
    EXPECT_EQ(topology.nodes, 2);
    EXPECT_EQ(topology.cores, 8);
    EXPECT_EQ(topology.threads, 16);
    EXPECT_EQ(masks[0][0], 0x0F0FULL);
    EXPECT_EQ(masks[1][0], 0xF0F0ULL);
    std::vector<int> table(MAX_GROUP_TABLE);
    table.resize(buildGroupTable(topology, table.data(), MAX_GROUP_TABLE));
    EXPECT_EQ(table, (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1, 0, 1, 0, 1, 0, 1, 0, 1}));

    // Without sibling files every processor counts as a core of its own.
    FakeSysfs bare;
    bare.root += "-bare";
    bare.node(0, "0-5");
    EXPECT_EQ(readProcessorTopology(bare.root.c_str(), masks).cores, 6);

    // No sysfs at all: no node, hence no binding.
    EXPECT_EQ(readProcessorTopology("/nonexistent-sysfs", masks).nodes, 0);
}

}  // namespace
