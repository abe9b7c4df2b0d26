// How a read waits for the file system. A file on a share that stopped answering (or something
// that is not a plain file put in the log's place) can keep a system call from returning for as
// long as it likes. The calls that touch the file then run on a helper thread, and the reader
// waits for them only until whoever asked for the read asks it to stop; a call it gave up on
// runs on to its end unseen.
#pragma once

#include "data/jet/JetTypes.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace jet {

struct FileWait {
    // Raised: the wait ends with jet::Stopped. Null: each call runs on the calling thread and
    // is waited for as long as it takes (tools, tests).
    std::shared_ptr<const std::atomic<bool>> stop;
    // After one call has taken this long, `answering(false)` is told on the waiting thread;
    // `answering(true)` when that call returns after all.
    std::chrono::milliseconds patience{3000};
    std::function<void(bool answering)> answering;

    bool stopped() const { return stop && stop->load(std::memory_order_relaxed); }
};

namespace detail {
// Runs `call` on a helper thread and waits for it as `wait` says; rethrows what it threw.
void runOnHelper(const FileWait& wait, std::function<void()> call);
// Whether this thread is a helper (whose calls run where they are).
bool onHelperThread();
} // namespace detail

// Runs `call`, a system call on a file, as `wait` says and returns its result. `call` must own
// whatever it touches (capture by value, shared pointers): once the wait has ended with
// jet::Stopped it may still be running.
template <typename T> T callFileSystem(const FileWait& wait, std::function<T()> call) {
    if (!wait.stop || detail::onHelperThread())
        return call();
    auto result = std::make_shared<std::optional<T>>();
    detail::runOnHelper(wait, [call = std::move(call), result] { result->emplace(call()); });
    return std::move(**result);
}

// Lets go of `what` (which closes a file when it goes) where a close that does not return
// holds nobody: when `wait` runs calls on helpers, on a helper, waited for until the stop flag
// is up (then on a thread of its own).
void releaseFile(const FileWait& wait, std::shared_ptr<void> what);

} // namespace jet
