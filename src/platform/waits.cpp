/*
 * Blocking waits test their condition under the mutex that writers hold, so a change made before
 * the wait begins is still seen.
 */
#include "platform/waits.h"

void Gate::acquire() {
    std::unique_lock<std::mutex> lock(mutex);
    // Returns with the lock held, so no other thread can take the gate before it is closed below.
    opened.wait(lock, [this] { return open; });
    open = false;
}

bool Gate::try_acquire() {
    std::lock_guard<std::mutex> lock(mutex);
    if (!open) return false;
    open = false;
    return true;
}

bool Gate::try_acquire_for(std::chrono::milliseconds patience) {
    std::unique_lock<std::mutex> lock(mutex);
    if (!opened.wait_for(lock, patience, [this] { return open; })) return false;
    open = false;
    return true;
}

void Gate::release() {
    std::lock_guard<std::mutex> lock(mutex);
    // Releases do not add up: releasing an open gate still admits one thread.
    open = true;
    opened.notify_one();
}

uint32_t WaitableCount::load() {
    std::lock_guard<std::mutex> lock(mutex);
    return value;
}

void WaitableCount::store(uint32_t newValue) {
    std::lock_guard<std::mutex> lock(mutex);
    value = newValue;
    changed.notify_all();
}

uint32_t WaitableCount::add(int32_t delta) {
    std::lock_guard<std::mutex> lock(mutex);
    // Unsigned wrap-around makes a negative delta subtract: 5 with -1 gives 4.
    value += uint32_t(delta);
    changed.notify_all();
    return value;
}

uint32_t WaitableCount::waitForChange(uint32_t seen) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return value != seen; });
    return value;
}
