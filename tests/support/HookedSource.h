// The real Access reader and file system, with a hook that runs in the middle of reading a
// table: after a given number of rows of a walk, the hook may change the file (rewrite it in
// place, append to it, replace it, cut it short), deterministically, while the reader is
// still walking its pages.
#pragma once

#include "data/logdb/SourceAccess.h"

#include <functional>
#include <memory>

namespace hooked {

struct ReadHook {
    int afterRows = 10; // rows of a walk handed over before the hook runs
    int times = 1;      // walks the hook runs in; negative: every walk
    std::function<void()> action;
    int fired = 0; // walks it ran in so far
};

// Reads through our Access reader; `hook` runs inside table walks as it says.
logdb::SourceAccess hookedSourceAccess(std::shared_ptr<ReadHook> hook);

} // namespace hooked
