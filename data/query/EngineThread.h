// The one thread besides the user interface's that uses the log engine. Tasks run one after
// the other, in the order they were posted; whoever posts them makes sure that no other
// thread uses the engine until its task has ended (BackgroundQuery waits for that).
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace logdb {

class EngineThread {
public:
    EngineThread();
    // Runs the tasks posted so far, then ends the thread.
    ~EngineThread();
    EngineThread(const EngineThread&) = delete;
    EngineThread& operator=(const EngineThread&) = delete;

    // `task` must not throw.
    void post(std::function<void()> task);
    // Returns once every task posted before has ended.
    void waitIdle();

private:
    void loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::thread thread_; // last: starts once the members above exist
};

} // namespace logdb
