// How far the engine's read of a whole table has come, for the status line while a large log
// loads. Written on the engine thread, read on any.
#pragma once

#include <atomic>
#include <cstdint>

namespace logdb {

struct LoadProgress {
    // The rows read so far (in steps of a few hundred).
    std::atomic<std::uint64_t> rowsRead{0};
    // The rows the table's definition counts; 0 while no whole table is being read.
    std::atomic<std::uint64_t> tableRows{0};
};

} // namespace logdb
