/*
 * Hands one task at a time to waiting threads: run() publishes it under the mutex, does share 0
 * itself and waits until every loop() has counted pending down, so calls to run() must not
 * overlap.
 */
#include "train/trainer/worker_pool.h"

WorkerPool::WorkerPool(int threads) {
    for (int i = 1; i < threads; i++) workers.emplace_back(&WorkerPool::loop, this, i);
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    for (std::thread& t : workers) t.join();
}

void WorkerPool::run(const std::function<void(int)>& work) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        task = &work;
        pending = int(workers.size());
        generation++;
    }
    wake.notify_all();
    work(0);
    std::unique_lock<std::mutex> lock(mutex);
    done.wait(lock, [this] { return pending == 0; });
    task = nullptr;
}

void WorkerPool::loop(int index) {
    unsigned long seen = 0;
    for (;;) {
        const std::function<void(int)>* work;
        {
            std::unique_lock<std::mutex> lock(mutex);
            // Comparing generation with seen keeps a fast thread from running one task twice, and
            // a late one from missing a wake-up.
            wake.wait(lock, [&] { return stopping || generation != seen; });
            if (stopping) return;
            seen = generation;
            work = task;
        }
        (*work)(index);
        std::lock_guard<std::mutex> lock(mutex);
        if (--pending == 0) done.notify_one();
    }
}
