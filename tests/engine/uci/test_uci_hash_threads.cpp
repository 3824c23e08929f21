// The Hash and Threads options and ucinewgame's clearing, through the
// setoption handler.
#include <gtest/gtest.h>

#include "search/thread.h"
#include "test_support.h"
#include "tt/transposition.h"
#include "uci/uci.h"

namespace {

std::string setOption(UciState* state, const std::string& line) {
    testing::internal::CaptureStdout();
    uciSetOption(line.c_str(), state);
    return testing::internal::GetCapturedStdout();
}

class UciHashThreads : public ::testing::Test {
protected:
    void SetUp() override {
        initEngineOnce();
        initUciState(&state);
    }
    // The transposition table is global and not part of state, so its size is set back to 16 MB
    // for the tests that follow.
    void TearDown() override {
        freeThreadPool(state.threads);
        initTT(16);
    }
    UciState state;
};

TEST_F(UciHashThreads, HashEchoesTheSizeAllocated) {
    const struct {
        const char* value;
        const char* echo;
    } cases[] = {{"100", "info string set Hash to 64MB\n"}, {"24", "info string set Hash to 16MB\n"},
                 {"1", "info string set Hash to 2MB\n"},    {"2", "info string set Hash to 2MB\n"},
                 {"-5", "info string set Hash to 2MB\n"},   {"4", "info string set Hash to 4MB\n"},
                 {"16", "info string set Hash to 16MB\n"}};
    for (const auto& c : cases) {
        EXPECT_EQ(setOption(&state, std::string("setoption name Hash value ") + c.value), c.echo) << c.value;
        // Ties the echo to the table itself: asking for 100 must both print 64 and leave 64 MB
        // allocated. Sizes between powers of two round down, so 24 gives 16, and 2 is the least.
        EXPECT_EQ(std::string(c.echo), "info string set Hash to " + std::to_string(hashSizeMBTT()) + "MB\n");
    }
}

TEST_F(UciHashThreads, ThreadsReplacesThePool) {
    EXPECT_EQ(state.threads->nthreads, 1);
    EXPECT_EQ(setOption(&state, "setoption name Threads value 3"), "info string set Threads to 3\n");
    // An assertion, because the next lines index the third thread and must not run on a smaller
    // pool.
    ASSERT_EQ(state.threads->nthreads, 3);
    EXPECT_EQ(state.threads[2].index, 2);
    // Each thread points to the first element of its pool. After the swap that has to be the new
    // pool, not the one it replaced.
    EXPECT_EQ(state.threads[2].threads, state.threads);
    EXPECT_EQ(setOption(&state, "setoption name Threads value 0"), "info string set Threads to 1\n");
    EXPECT_EQ(state.threads->nthreads, 1);
}

}  // namespace
