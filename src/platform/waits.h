#pragma once
// Waits between threads built on a mutex and a condition variable. The
// library's atomic wait (and the semaphores built on it) can lose a wake-up
// on platforms without a futex, such as Windows with GCC 12, and a lost
// wake-up there leaves the dialogue frozen; these cannot lose one anywhere.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// A gate that holds one thread at a time. Unlike a mutex it may be released
// by a thread other than the one that took it.
struct Gate {
    void acquire();
    bool try_acquire();
    bool try_acquire_for(std::chrono::milliseconds patience);
    void release();

    // Touched only by the functions above.
    std::mutex mutex;
    std::condition_variable opened;
    bool open = true;
};

// A number that one thread changes and others wait on.
struct WaitableCount {
    uint32_t load();
    void store(uint32_t newValue);
    // Adds delta (which may be negative) and wakes every waiter; returns the new value.
    uint32_t add(int32_t delta);
    // Returns the value once it differs from seen.
    uint32_t waitForChange(uint32_t seen);

    // Touched only by the functions above.
    std::mutex mutex;
    std::condition_variable changed;
    uint32_t value = 0;
};
