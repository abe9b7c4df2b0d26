// Writes a newer state of a log over the file in place, page by page, as a database engine
// does: only the pages that differ, in an order of its own, a few at a time, so that a test
// can put reads between (and inside) the writes.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace faults {

class PageWriter {
public:
    // The file at `path` holds some state; `newer` is the file of the state to write over it.
    // `seed` shuffles the order of the pages.
    PageWriter(QString path, const QString& newer, std::uint32_t seed, int pageSize = 4096);

    // Pages still to write.
    int pagesLeft() const { return static_cast<int>(order_.size() - next_); }
    bool done() const { return next_ == order_.size(); }
    // Writes up to `pages` of the pages left, in place (pages past the file's end make it grow);
    // the last one also cuts the file to the newer state's length.
    void write(int pages);
    void writeAll() { write(pagesLeft()); }

private:
    QString path_;
    QByteArray newer_;
    int pageSize_;
    std::vector<int> order_;
    std::size_t next_ = 0;
};

} // namespace faults
