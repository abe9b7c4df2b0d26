// How the log engine reaches Access files: opening one, and telling whether it changed since
// it was last read. The real form uses our Access reader and the file system; tests use a
// fake that serves tables from memory.
#pragma once

#include "data/jet/JetReader.h"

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
    // Opens the file for reading; throws jet::Error (or any std::exception) on failure.
    std::function<std::unique_ptr<jet::Database>(const std::string& path)> open;
    // The file's current stamp; throws std::exception when the file cannot be examined.
    std::function<FileStamp(const std::string& path)> stamp;
    // Wall-clock time in nanoseconds since the epoch (to tell a freshly written file).
    std::function<std::int64_t()> now;
};

// Our Access reader and the real file system.
SourceAccess realSourceAccess();

} // namespace logdb
