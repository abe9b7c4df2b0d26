// Long work on the engine thread (reading a table, putting its rows in order, matching a filter)
// looks at a stop flag every so many steps, so that an abandoned query lets go of the thread at
// once, at any size of the log. Once the flag is up the work ends with jet::Stopped.
#pragma once

#include "data/jet/JetTypes.h"

#include <atomic>
#include <cstdint>

namespace logdb {

class StopCheck {
public:
    // Steps between two looks at the flag: the cheapest steps (a comparison in a sort) take a
    // few hundred microseconds for this many.
    static constexpr unsigned kStepsPerLook = 4096;

    StopCheck() = default;
    // With `counted`, each look adds the steps since the last one there (rows read, for the
    // status line).
    explicit StopCheck(const std::atomic<bool>* flag, unsigned stepsPerLook = kStepsPerLook,
                       std::atomic<std::uint64_t>* counted = nullptr)
        : flag_(flag), counted_(counted), every_(stepsPerLook), left_(stepsPerLook) {}

    void step() {
        if (--left_ == 0)
            look();
    }
    // Looks at the flag now.
    void look() {
        if (counted_)
            counted_->fetch_add(every_ - left_, std::memory_order_relaxed);
        left_ = every_;
        if (flag_ && flag_->load(std::memory_order_relaxed))
            throw jet::Stopped();
    }

private:
    const std::atomic<bool>* flag_ = nullptr;
    std::atomic<std::uint64_t>* counted_ = nullptr;
    unsigned every_ = kStepsPerLook;
    unsigned left_ = kStepsPerLook;
};

} // namespace logdb
