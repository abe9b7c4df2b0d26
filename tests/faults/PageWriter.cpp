/*
 * Compares two files once, in the constructor, and keeps the newer bytes in memory with a shuffled
 * list of the pages that differ. Each write() goes on from next_ in that list, so the calls
 * together put every listed page in place once.
 */
#include "PageWriter.h"

#include <QFile>

#include <algorithm>
#include <random>
#include <stdexcept>

namespace faults {

PageWriter::PageWriter(QString path, const QString& newer, std::uint32_t seed, int pageSize)
    : path_(std::move(path)), pageSize_(pageSize) {
    QFile from(newer);
    QFile now(path_);
    if (!from.open(QIODevice::ReadOnly) || !now.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the files to compare");
    newer_ = from.readAll();
    const QByteArray before = now.readAll();
    // Rounds up so that a partial last page counts: 8193 bytes at 4096 make 3 pages.
    const int pages = static_cast<int>((newer_.size() + pageSize_ - 1) / pageSize_);
    for (int page = 0; page < pages; ++page) {
        const qsizetype at = qsizetype(page) * pageSize_;
        // Past the end of the present file mid() gives an empty array, so added pages count as
        // different.
        if (before.mid(at, pageSize_) != newer_.mid(at, pageSize_))
            order_.push_back(page);
    }
    std::mt19937 random(seed);
    std::shuffle(order_.begin(), order_.end(), random);
    if (order_.empty() && before.size() != newer_.size())
        order_.push_back(0); // only the length differs: the last write cuts it
}

void PageWriter::write(int pages) {
    QFile file(path_);
    if (!file.open(QIODevice::ReadWrite))
        throw std::runtime_error("cannot open the log to write it");
    for (int k = 0; k < pages && next_ < order_.size(); ++k, ++next_) {
        const qsizetype at = qsizetype(order_[next_]) * pageSize_;
        const QByteArray page = newer_.mid(at, pageSize_);
        if (!file.seek(at) || file.write(page) != page.size())
            throw std::runtime_error("cannot write a page of the log");
    }
    // Cutting waits for the last page, so a shrinking file keeps its old tail until then.
    if (done() && file.size() != newer_.size() && !file.resize(newer_.size()))
        throw std::runtime_error("cannot cut the log to its length");
    file.flush();
}

} // namespace faults
