#include <gtest/gtest.h>

#include <vector>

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

}  // namespace
