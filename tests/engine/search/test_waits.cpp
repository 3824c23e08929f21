// The gate and the waitable count that the command loop and the thread pool wait on.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/waits.h"

namespace {

using std::chrono::milliseconds;

TEST(Gate, IsHeldOnceAndMayBeReleasedByAnotherThread) {
    Gate gate;
    ASSERT_TRUE(gate.try_acquire());
    EXPECT_FALSE(gate.try_acquire());
    EXPECT_FALSE(gate.try_acquire_for(milliseconds(20)));
    // Unlike a std::mutex, the gate has no owning thread. Joining at once makes sure the release
    // has happened before the next line, which may therefore ask with a timeout of zero.
    std::thread([&] { gate.release(); }).join();
    EXPECT_TRUE(gate.try_acquire_for(milliseconds(0)));
    gate.release();
}

TEST(Gate, AWaiterTakesTheGateWhenItsHolderReleasesIt) {
    Gate gate;
    gate.acquire();
    std::atomic<bool> taken{false};
    std::thread waiter([&] {
        gate.acquire();
        taken = true;
    });
    std::this_thread::sleep_for(milliseconds(20));
    // This cannot fail through bad timing: while the gate is held the waiter cannot get past
    // acquire, however late it starts.
    EXPECT_FALSE(taken);
    gate.release();
    waiter.join();
    EXPECT_TRUE(taken);
    // The waiter ended without releasing, so the gate must still be held.
    EXPECT_FALSE(gate.try_acquire());
}

TEST(WaitableCount, AWaiterSeesEveryChangeMadeAfterItsLook) {
    WaitableCount count;
    count.store(5);
    EXPECT_EQ(count.add(-2), 3u);
    EXPECT_EQ(count.waitForChange(4), 3u);  // already different: no wait
    // The waiter passes the value it last saw, 3. It gets 4 whether add(1) runs before or after it
    // begins to wait.
    std::thread waiter([&] { EXPECT_EQ(count.waitForChange(3), 4u); });
    std::this_thread::sleep_for(milliseconds(20));
    count.add(1);
    waiter.join();
}

// The handshake of every search, many times over: a lost wake-up hangs here.
TEST(WaitableCount, RepeatedHandshakesBetweenTwoThreadsAllComplete) {
    constexpr uint32_t Rounds = 20000;
    WaitableCount request, reply;
    std::thread worker([&] {
        // The main thread waits for a reply before it adds the next request, so the worker sees 1,
        // 2, 3 and so on up to Rounds, and answers once for each.
        for (uint32_t seen = 0; seen < Rounds;) {
            seen = request.waitForChange(seen);
            reply.add(1);
        }
    });
    for (uint32_t round = 0; round < Rounds; round++) {
        // The reply count must be read before the request is made. Read afterwards, it could
        // already include the worker's answer, and the wait would then be for a change that does
        // not come.
        uint32_t before = reply.load();
        request.add(1);
        reply.waitForChange(before);
    }
    worker.join();
    EXPECT_EQ(reply.load(), Rounds);
}

}  // namespace
