#pragma once
// Threads that stay for the whole run: run() gives every thread its index
// and returns when all are done, so a step costs no thread creation.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

struct WorkerPool {
    explicit WorkerPool(int threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int size() const { return int(workers.size()) + 1; }
    // work(0) runs on the calling thread, work(1) ... on the others.
    void run(const std::function<void(int)>& work);

private:
    void loop(int index);

    std::vector<std::thread> workers;
    std::mutex mutex;
    std::condition_variable wake, done;
    const std::function<void(int)>* task = nullptr;
    unsigned long generation = 0;
    int pending = 0;
    bool stopping = false;
};
