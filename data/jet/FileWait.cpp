#include "data/jet/FileWait.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace jet::detail {
namespace {

// How often a waiting reader looks at its stop flag.
constexpr std::chrono::milliseconds kLookEvery{10};

thread_local bool isHelper = false;

// One call handed to a helper, and how it ended.
struct Call {
    std::function<void()> work;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::exception_ptr failure;
};

// A helper thread's own state. The thread holds it too, so that it outlives whoever gave up
// waiting for the thread: a helper touches nothing else, and may still be in a system call
// when the program ends.
struct Helper {
    std::mutex mutex;
    std::condition_variable wake;
    std::shared_ptr<Call> call;
    bool abandoned = false; // its caller gave up: the thread ends after its call
};

void helperLoop(const std::shared_ptr<Helper>& helper) {
    isHelper = true;
    for (;;) {
        std::shared_ptr<Call> call;
        {
            std::unique_lock<std::mutex> lock(helper->mutex);
            helper->wake.wait(lock, [&] { return helper->call || helper->abandoned; });
            if (!helper->call)
                return;
            call = std::move(helper->call);
        }
        std::exception_ptr failure;
        try {
            call->work();
        } catch (...) {
            failure = std::current_exception();
        }
        {
            const std::lock_guard<std::mutex> lock(call->mutex);
            call->work = nullptr; // what the call held goes here, on this thread
            call->failure = failure;
            call->done = true;
        }
        call->ended.notify_all();
    }
}

// Helpers waiting for a call. Only waiting readers take them out and put them back.
class HelperPool {
public:
    std::shared_ptr<Helper> take() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (!idle_.empty()) {
                std::shared_ptr<Helper> helper = std::move(idle_.back());
                idle_.pop_back();
                return helper;
            }
        }
        auto helper = std::make_shared<Helper>();
        std::thread([helper] { helperLoop(helper); }).detach();
        return helper;
    }
    void giveBack(std::shared_ptr<Helper> helper) {
        const std::lock_guard<std::mutex> lock(mutex_);
        idle_.push_back(std::move(helper));
    }

private:
    std::mutex mutex_;
    std::vector<std::shared_ptr<Helper>> idle_;
};

HelperPool& pool() {
    static HelperPool helpers;
    return helpers;
}

} // namespace

bool onHelperThread() {
    return isHelper;
}

void runOnHelper(const FileWait& wait, std::function<void()> work) {
    if (wait.stopped())
        throw Stopped();
    auto call = std::make_shared<Call>();
    call->work = std::move(work);
    std::shared_ptr<Helper> helper = pool().take();
    {
        const std::lock_guard<std::mutex> lock(helper->mutex);
        helper->call = call;
    }
    helper->wake.notify_one();

    const auto started = std::chrono::steady_clock::now();
    bool toldSlow = false;
    std::unique_lock<std::mutex> lock(call->mutex);
    while (!call->ended.wait_for(lock, kLookEvery, [&] { return call->done; })) {
        if (wait.stopped()) {
            lock.unlock();
            {
                const std::lock_guard<std::mutex> helperLock(helper->mutex);
                helper->abandoned = true;
            }
            helper->wake.notify_one();
            throw Stopped();
        }
        if (!toldSlow && std::chrono::steady_clock::now() - started >= wait.patience) {
            toldSlow = true;
            lock.unlock();
            if (wait.answering)
                wait.answering(false);
            lock.lock();
        }
    }
    const std::exception_ptr failure = call->failure;
    lock.unlock();
    pool().giveBack(std::move(helper));
    if (toldSlow && wait.answering)
        wait.answering(true);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace jet::detail

namespace jet {

void releaseFile(const FileWait& wait, std::shared_ptr<void> what) {
    if (!wait.stop || detail::onHelperThread()) {
        what.reset();
        return;
    }
    if (!wait.stopped()) {
        // Closed on a helper and waited for, like every other call on the file: the file's
        // writer may open it for itself alone the moment a read ends. A close that does not
        // return is left to its helper once the stop flag is up.
        try {
            detail::runOnHelper(wait, [what = std::move(what)]() mutable { what.reset(); });
        } catch (...) {
        }
        return;
    }
    std::thread([what = std::move(what)]() mutable {
        detail::isHelper = true;
        what.reset();
    }).detach();
}

} // namespace jet
