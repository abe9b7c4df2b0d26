// The real Access reader and file system, with a hook that runs in the middle of reading a
// table: after a given number of rows of a walk, the hook may change the file (rewrite it in
// place, append to it, replace it, cut it short), or hold the engine there until the test lets
// it go, deterministically, while the reader is still walking its pages.
#pragma once

#include "data/logdb/SourceAccess.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace hooked {

struct ReadHook {
    int afterRows = 10; // rows of a walk handed over before the hook runs
    int times = 1;      // walks the hook runs in; negative: every walk
    std::function<void()> action;
    std::atomic<int> fired{0};     // walks it ran in so far
    std::atomic<int> rowsAfter{0}; // rows the walk handed over after the hook last ran
    // Runs in each open of the file, before it is opened.
    std::function<void(const jet::FileWait&)> onOpen;
    jet::FileWait wait; // how the last open's calls on the file wait
};

// Reads through our Access reader; `hook` runs inside table walks as it says.
logdb::SourceAccess hookedSourceAccess(std::shared_ptr<ReadHook> hook);

// Holds the thread that reads (the hook's action calls hold()) until the test lets it go.
class Gate {
public:
    // Waits until release().
    void hold();
    // Waits until release() as a call on the file that does not return does: the wait ends
    // with jet::Stopped when the read is stopped, and the call itself goes on until release().
    static void holdLikeTheFile(const std::shared_ptr<Gate>& gate, const jet::FileWait& wait);
    // Waits until a thread is held; false when none is after ten seconds.
    bool waitHeld();
    void release();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool released_ = false;
};

} // namespace hooked
