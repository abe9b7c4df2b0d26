// The Access reader on arbitrary bytes: open, list the tables, look each up by a re-cased
// name, read every row of every table and touch every value. A jet::Error is the expected
// way out; anything else (another exception, a crash, a leak, a hang) is a finding.
#include "data/jet/JetReader.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The input lives in an anonymous in-memory file, opened through its /proc path, so the
// reader runs its real file code without touching the disk.
class MemoryFile {
public:
    MemoryFile() {
        fd_ = memfd_create("jet-fuzz", MFD_CLOEXEC);
        if (fd_ < 0) {
            std::perror("memfd_create");
            std::abort();
        }
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    const std::string& fill(const std::uint8_t* data, std::size_t size) {
        if (ftruncate(fd_, 0) != 0 || (size > 0 && pwrite(fd_, data, size, 0) != ssize_t(size))) {
            std::perror("memfd write");
            std::abort();
        }
        return path_;
    }

private:
    int fd_ = -1;
    std::string path_;
};

// Reads every byte a value points at, so ASan sees any view that outlived its buffer.
class TouchingVisitor : public jet::RowVisitor {
public:
    bool row(const jet::Value* values, std::size_t count) override {
        for (std::size_t i = 0; i < count; ++i) {
            const jet::Value& v = values[i];
            for (char c : v.text)
                sum_ += static_cast<unsigned char>(c);
            for (char c : v.bytes)
                sum_ += static_cast<unsigned char>(c);
            if (v.kind == jet::Value::Kind::Money)
                sum_ += jet::moneyText(v.i).size();
            if (v.kind == jet::Value::Kind::DateTime) {
                try {
                    sum_ += jet::isoDateTime(v.d).size();
                } catch (const jet::Error&) {
                }
            }
        }
        ++rows_;
        return true;
    }
    std::size_t sum_ = 0;
    std::size_t rows_ = 0;
};

std::string upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static MemoryFile file;
    const std::string& path = file.fill(data, size);
    try {
        const auto db = jet::Database::open(path);
        (void)jet::formatName(db->format());
        for (const std::string& name : db->tableNames()) {
            try {
                const jet::TableInfo info = db->table(upper(name));
                for (const jet::Column& c : info.columns)
                    (void)jet::columnTypeName(c.type);
                TouchingVisitor visitor;
                db->readRows(name, visitor);
            } catch (const jet::Error&) {
                // one bad table does not hide the others
            }
        }
    } catch (const jet::Error&) {
    }
    return 0;
}
