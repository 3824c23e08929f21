// Eight threads probing tables that are not mapped yet: the lazy mapping
// happens once under the prober's lock and every thread sees the same values.
#include <gtest/gtest.h>

#include <thread>

#include "tablebase_test_support.h"
#include "tablebases/prober.h"

namespace {

TEST(TablebaseThreads, ConcurrentFirstProbesAgreeWithOneThread) {
    if (!syzygyAvailable()) GTEST_SKIP() << missingTablesReason();
    std::mt19937 random(99);
    std::vector<TbPosition> positions;
    for (const std::string& table : shippedTables())
        for (int i = 0; i < 24; i++) positions.push_back(tbPositionFrom(randomPosition(table, random)));

    loadTablebases(syzygyDir());
    std::vector<unsigned> expected;
    for (const TbPosition& pos : positions) expected.push_back(tb_probe_wdl(&pos));

    loadTablebases(syzygyDir());  // unmapped again
    constexpr int THREADS = 8;
    std::vector<int> mismatches(THREADS, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; t++)
        threads.emplace_back([&, t] {
            // Each thread starts at a different place so that first probes collide.
            for (size_t k = 0; k < positions.size(); k++) {
                size_t i = (k + size_t(t) * positions.size() / THREADS) % positions.size();
                mismatches[t] += tb_probe_wdl(&positions[i]) != expected[i];
            }
        });
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < THREADS; t++) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
    loadTablebases("<empty>");
}

}  // namespace
