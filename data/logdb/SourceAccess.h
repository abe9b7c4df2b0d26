// How the log engine reaches Access files: opening one, and telling whether it changed since
// it was last read. The real form uses our Access reader and the file system; tests use a
// fake that serves tables from memory.
#pragma once

#include "data/jet/JetReader.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace logdb {

// Identifies one version of a file's content as far as cheap metadata can tell.
struct FileStamp {
    std::int64_t size = -1;
    std::int64_t mtimeNs = 0; // last modification of the content, ns since the epoch
    std::int64_t ctimeNs = 0; // last change of the file's metadata (a replaced file), ns
    bool operator==(const FileStamp& o) const {
        return size == o.size && mtimeNs == o.mtimeNs && ctimeNs == o.ctimeNs;
    }
    bool operator!=(const FileStamp& o) const { return !(*this == o); }
};

struct SourceAccess {
    // Opens the file for reading, every call on it waiting as `wait` says; throws
    // jet::OpenError when it cannot be opened at all, jet::Error (or any std::exception) when
    // what it holds cannot be read.
    std::function<std::unique_ptr<jet::Database>(const std::string& path,
                                                 const jet::FileWait& wait)>
        open;
    // The file's current stamp; throws std::exception when the file cannot be examined.
    std::function<FileStamp(const std::string& path)> stamp;
    // Wall-clock time in nanoseconds since the epoch (to tell a freshly written file, and how
    // long a read has been tried).
    std::function<std::int64_t()> now;
    // Waits `ns` nanoseconds before a read is tried again.
    std::function<void(std::int64_t ns)> pause;

    // How long a read that meets the file in a state that cannot be read (being written) is
    // tried again before it fails.
    std::int64_t tornReadPatienceNs = 3'000'000'000LL;
    // How long one call on the file may take before the log is said not to answer.
    std::chrono::milliseconds fileCallPatience{3000};
};

// Our Access reader and the real file system.
SourceAccess realSourceAccess();

} // namespace logdb
