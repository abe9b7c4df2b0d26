#include "view/RefreshPacing.h"

#include <algorithm>

int RefreshPacing::delayAfterChange(std::int64_t nowMs) {
    if (firstChangeMs_ < 0 || nowMs < firstChangeMs_) // none pending, or the clock went back
        firstChangeMs_ = nowMs;
    const std::int64_t left = firstChangeMs_ + longestWaitMs_ - nowMs;
    return static_cast<int>(std::clamp<std::int64_t>(left, 0, quietMs_));
}
