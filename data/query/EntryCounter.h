// Counts a result's entries per user and per gage (countEntries) on a thread of its own, so that
// the window asking never waits: each request's answer comes back as the signal counted, on
// the thread that owns the counter. A newer request, or drop(), makes an older one's answer
// be dropped, and the older counting stops early.
#pragma once

#include "data/query/EntryCounts.h"

#include <QObject>
#include <QThread>

#include <atomic>
#include <memory>

namespace logdb {

class EntryCounter : public QObject {
    Q_OBJECT
public:
    explicit EntryCounter(QObject* parent = nullptr);
    // Stops the counting under way and waits for its thread.
    ~EntryCounter() override;

    // Starts counting `rows` (see countEntries) and returns the request's number.
    quint64 request(ResultRows rows, double nowDays);
    // Drops the answer of every request made so far.
    void drop();
    // Returns once the counting thread has been through every request made so far; their
    // answers may still wait in this thread's event queue.
    void waitForThread();
    // The number of the newest request (0: none yet).
    quint64 newest() const { return newest_; }

signals:
    // The answer to the newest request.
    void counted(quint64 request, std::shared_ptr<const logdb::EntryCounts> counts);

private:
    QThread thread_;
    std::unique_ptr<QObject> worker_; // lives on thread_: requests run in its event loop
    quint64 newest_ = 0;
    std::shared_ptr<std::atomic<bool>> stopNewest_;
};

} // namespace logdb
