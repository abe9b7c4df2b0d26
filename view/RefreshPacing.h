// When Auto Refresh reads the log after it changed: once the writes have paused for a quiet
// spell, so that a burst of writes costs one read; and while writes go on without a pause, no
// later than a longest wait after the first change not yet read, so the list never falls far
// behind a log that is written all the time.
#pragma once

#include <cstdint>

class RefreshPacing {
public:
    RefreshPacing(int quietMs, int longestWaitMs)
        : quietMs_(quietMs), longestWaitMs_(longestWaitMs) {}

    // The log changed at `nowMs`: how long from now to wait before refreshing.
    int delayAfterChange(std::int64_t nowMs);
    // A refresh has started: changes from now on are new.
    void refreshStarted() { firstChangeMs_ = -1; }

private:
    int quietMs_;
    int longestWaitMs_;
    std::int64_t firstChangeMs_ = -1; // the first change not yet read; -1: none
};
