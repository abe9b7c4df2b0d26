/*
 * One worker loop takes tasks from a queue guarded by a mutex and runs each with the mutex
 * released, so posting never waits for a running task.
 */
#include "data/query/EngineThread.h"

namespace logdb {

EngineThread::EngineThread() : thread_([this] { loop(); }) {}

EngineThread::~EngineThread() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void EngineThread::post(std::function<void()> task) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void EngineThread::waitIdle() {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    post([&] {
        // Held through notify_all(), so the waiter cannot return and destroy these locals while
        // they are still in use.
        const std::lock_guard<std::mutex> lock(mutex);
        done = true;
        ended.notify_all();
    });
    std::unique_lock<std::mutex> lock(mutex);
    ended.wait(lock, [&] { return done; });
}

void EngineThread::loop() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            // Stopping alone does not end the loop: tasks still queued run first.
            if (tasks_.empty())
                return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

} // namespace logdb
